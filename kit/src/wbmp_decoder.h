// WBMP type 0, read by the kit itself: one bit a pixel, 1 white and 0 black, rows
// padded to whole bytes. Rows the file does not hold show the fixed background.
#pragma once

#include "stored_row_decoder.h"

namespace caps {

class WbmpDecoder final : public StoredRowDecoder {
 public:
  WbmpDecoder(ByteSource source, MemoryBudget& budget);

  CapsResult ReadHeader(ImageSize* size) override;

 private:
  // A WBMP multi-byte integer: seven bits a byte, high bit set on all but the last.
  static bool ReadMultiByte(ByteReader& reader, std::uint32_t* value);

  void ConvertRow(std::size_t storedBytes) override;
};

}  // namespace caps
