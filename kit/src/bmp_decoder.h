// BMP and DIB, read by the kit itself: a file with its BITMAPFILEHEADER or a packed
// DIB; core (12-byte) and info headers of 40, 52, 56, 108 and 124 bytes; 1, 2, 4
// and 8 bits with a palette, 16 and 32 bits with default or BI_BITFIELDS masks
// (alpha is ignored), 24 bits; bottom-up and top-down. Compressed BMPs (RLE,
// embedded JPEG or PNG) are not supported. Rows the file does not hold show the
// fixed background.
#pragma once

#include "decoder.h"

namespace caps {

class BmpDecoder final : public Decoder {
 public:
  BmpDecoder(ByteSource source, MemoryBudget& budget);

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;

 private:
  struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t maximum = 0;  // the mask's value range, 0 for an empty mask
  };

  CapsResult ReadInfoHeader(std::uint64_t offset, std::uint64_t* headerEnd);
  // Reads the colour table: the entries the header names, at most `room`.
  CapsResult ReadPalette(std::uint64_t offset, std::uint32_t room);
  static CapsResult MakeChannel(std::uint32_t mask, Channel* channel);
  static std::uint8_t Extract(std::uint32_t pixel, const Channel& channel);
  // Converts the first `pixels` pixels of the row buffer; the rest show the background.
  void ConvertRow(std::uint32_t pixels);

  ByteSource source_;
  MemoryBudget& budget_;
  bool headerRead_ = false;
  bool started_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool bottomUp_ = true;
  std::uint32_t bitsPerPixel_ = 0;
  std::uint32_t compression_ = 0;
  std::uint32_t paletteCount_ = 0;
  std::uint32_t paletteEntryBytes_ = 4;
  std::uint8_t palette_[256 * 3] = {};
  Channel red_, green_, blue_;
  std::uint64_t pixelOffset_ = 0;
  std::uint64_t rowBytes_ = 0;
  std::uint32_t nextRow_ = 0;
  BudgetArray<std::uint8_t> row_;
  BudgetArray<std::uint8_t> rgb_;
};

}  // namespace caps
