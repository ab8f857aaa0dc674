// BMP and DIB, read by the kit itself: a file with its BITMAPFILEHEADER or a packed
// DIB; core (12-byte) and info headers of 40, 52, 56, 108 and 124 bytes; 1, 2, 4
// and 8 bits with a palette, 16 and 32 bits with default or BI_BITFIELDS masks
// (alpha is ignored), 24 bits; bottom-up and top-down. Compressed BMPs (RLE,
// embedded JPEG or PNG) are not supported. Rows the file does not hold show the
// fixed background.
#pragma once

#include "stored_row_decoder.h"

namespace caps {

class BmpDecoder final : public StoredRowDecoder {
 public:
  BmpDecoder(ByteSource source, MemoryBudget& budget);

  CapsResult ReadHeader(ImageSize* size) override;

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
  void ConvertRow(std::size_t storedBytes) override;

  std::uint32_t bitsPerPixel_ = 0;
  std::uint32_t compression_ = 0;
  std::uint32_t paletteCount_ = 0;
  std::uint32_t paletteEntryBytes_ = 4;
  std::uint8_t palette_[256 * 3] = {};
  Channel red_, green_, blue_;
};

}  // namespace caps
