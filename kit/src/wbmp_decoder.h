// WBMP type 0, read by the kit itself: one bit a pixel, 1 white and 0 black, rows
// padded to whole bytes. Rows the file does not hold show the fixed background.
#pragma once

#include "decoder.h"

namespace caps {

class WbmpDecoder final : public Decoder {
 public:
  WbmpDecoder(ByteSource source, MemoryBudget& budget);

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;

 private:
  // A WBMP multi-byte integer: seven bits a byte, high bit set on all but the last.
  static bool ReadMultiByte(ByteReader& reader, std::uint32_t* value);

  ByteSource source_;
  MemoryBudget& budget_;
  bool headerRead_ = false;
  bool started_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t pixelOffset_ = 0;
  std::uint32_t rowBytes_ = 0;
  std::uint32_t nextRow_ = 0;
  BudgetArray<std::uint8_t> row_;
  BudgetArray<std::uint8_t> rgb_;
};

}  // namespace caps
