/*
 * Checks a BMP held in memory and converts its pixels to RGB565. ReadLayout must succeed first: it
 * tests the headers, masks and pixel range against the block size and fills a Layout. ReadPixels
 * then trusts that Layout and does no bounds checks of its own. The small helpers between them
 * read little-endian fields and rescale colour channels.
 */
#include "BmpReader.h"

#include <bit>

namespace dravik::bmp {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitfields = 3;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, as a byte of 0x80 or more moved up by 24
// would not fit a signed int.
std::uint32_t Dword(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsKnownInfoHeader(std::uint32_t bytes) {
  return bytes == 40 || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

// A mask is usable when its bits are one contiguous run.
bool IsContiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  // Moves the run down to bit 0, where adding 1 carries past all of it: 0x07E0 becomes 0x3F, and
  // 0x3F & 0x40 is 0. A gap leaves a common bit: 0x05 & 0x06 is 4. Zero is refused first, because
  // it has no lowest set bit to shift by.
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// The channel that `mask` selects from `value`, scaled to `bits` bits.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask, int bits) {
  // The mask must be nonzero and contiguous, as ReadLayout ensures; with a width of 0 the loop
  // below would not end.
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  std::uint32_t channel = (value & mask) >> shift;
  if (width >= bits) return channel >> (width - bits);
  // Repeat the high bits into the low ones, so that a full channel stays full.
  std::uint32_t scaled = 0;
  int filled = 0;
  // Widening 5 bits to 6, 10110 is laid down twice as 1011010110 (10 bits filled), and the final
  // shift by 4 leaves 101101.
  while (filled < bits) {
    scaled = (scaled << width) | channel;
    filled += width;
  }
  return scaled >> (filled - bits);
}

std::uint16_t Rgb565(std::uint32_t r8, std::uint32_t g8, std::uint32_t b8) {
  return static_cast<std::uint16_t>((r8 >> 3) << 11 | (g8 >> 2) << 5 | (b8 >> 3));
}

}  // namespace

// Returns at the first failed check and writes *layout only on success, so a caller's Layout is
// untouched by a refused block. The order matters: each size check comes before the reads that
// depend on it.
const char* ReadLayout(const std::uint8_t* bytes, std::size_t size, Layout* layout) {
  if (!bytes) return "no block";
  if (size < kFileHeaderBytes + kInfoHeaderBytes) return "block shorter than a BMP header";
  if (bytes[0] != 'B' || bytes[1] != 'M') return "no BMP signature";
  const std::uint32_t infoBytes = Dword(bytes + 14);
  if (!IsKnownInfoHeader(infoBytes)) return "unknown info header";
  if (kFileHeaderBytes + std::uint64_t{infoBytes} > size) return "info header past the block";
  const auto width = static_cast<std::int32_t>(Dword(bytes + 18));
  const auto signedHeight = static_cast<std::int32_t>(Dword(bytes + 22));
  const std::uint16_t planes = Word(bytes + 26);
  const std::uint16_t bits = Word(bytes + 28);
  const std::uint32_t compression = Dword(bytes + 30);
  if (planes != 1) return "planes not 1";
  // INT32_MIN has no positive counterpart, so it is refused before the negation on the next line.
  // Other negative heights are valid and mean that the top row is stored first.
  if (width < 0 || signedHeight == INT32_MIN) return "bad size";
  const std::int32_t height = signedHeight < 0 ? -signedHeight : signedHeight;
  if (width > kMaxSide || height > kMaxSide) return "picture too large";

  Layout result;
  result.width = width;
  result.height = height;
  result.topDown = signedHeight < 0;
  result.bitsPerPixel = bits;
  std::uint64_t headerEnd = kFileHeaderBytes + std::uint64_t{infoBytes};
  if (bits == 16 || bits == 32) {
    if (compression == kCompressionBitfields) {
      // The masks follow a 40-byte header, or stand inside a larger one.
      if (kFileHeaderBytes + kInfoHeaderBytes + 12 > size) return "masks past the block";
      for (int i = 0; i < 3; ++i) result.masks[i] = Dword(bytes + kFileHeaderBytes + kInfoHeaderBytes + 4 * i);
      // Masks behind a 40-byte header move the earliest pixel offset from 54 to 66; a larger
      // header already counts them in its own size.
      if (infoBytes == kInfoHeaderBytes) headerEnd += 12;
      // A 16-bit pixel has no bits above 0xFFFF, so a mask reaching higher is refused.
      const std::uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
      for (std::uint32_t mask : result.masks)
        if (!IsContiguous(mask) || mask > limit) return "unusable colour masks";
    } else if (compression == kCompressionRgb) {
      if (bits == 16) {
        // Without masks, 16-bit pixels are 5-5-5 with the top bit unused.
        result.masks[0] = 0x7C00;
        result.masks[1] = 0x03E0;
        result.masks[2] = 0x001F;
      } else {
        result.masks[0] = 0x00FF0000;
        result.masks[1] = 0x0000FF00;
        result.masks[2] = 0x000000FF;
      }
    } else {
      return "unsupported compression";
    }
  } else if (bits == 24) {
    if (compression != kCompressionRgb) return "unsupported compression";
  } else {
    return "unsupported bits per pixel";
  }

  result.pixelOffset = Dword(bytes + 10);
  if (result.pixelOffset < headerEnd) return "pixels inside the header";
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 =
  // 12 bytes.
  result.rowBytes = (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
  // The last row needs only its pixels, not its padding.
  const std::uint64_t lastRow = (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 7) / 8;
  if (height > 0 && width > 0) {
    // Worked out in 64 bits so that the sum cannot wrap. A 3 x 2 picture of 24 bits at offset 54
    // needs 54 + 12 + 9 = 75 bytes. A picture with a zero side skips this test, as it has no
    // pixels to read.
    const std::uint64_t needed = result.pixelOffset + result.rowBytes * (height - 1) + lastRow;
    if (needed > size) return "pixels past the block";
  }
  *layout = result;
  return nullptr;
}

void ReadPixels(const std::uint8_t* bytes, const Layout& layout, std::uint16_t* pixels) {
  // Pixels already in RGB565 are copied as they are, with no channel work.
  const bool native565 = layout.bitsPerPixel == 16 && layout.masks[0] == 0xF800 && layout.masks[1] == 0x07E0 &&
                         layout.masks[2] == 0x001F;
  const std::uint32_t bytesPerPixel = layout.bitsPerPixel / 8;
  for (std::int32_t y = 0; y < layout.height; ++y) {
    // Output is top row first, so a bottom-up file is read from its far end: with height 4, output
    // row 0 comes from stored row 3.
    const std::int32_t stored = layout.topDown ? y : layout.height - 1 - y;
    const std::uint8_t* row = bytes + layout.pixelOffset + layout.rowBytes * static_cast<std::uint64_t>(stored);
    std::uint16_t* out = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width);
    for (std::int32_t x = 0; x < layout.width; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
      if (native565) {
        out[x] = Word(p);
      } else if (layout.bitsPerPixel == 24) {
        // BMP stores blue first, so red is the third byte.
        out[x] = Rgb565(p[2], p[1], p[0]);
      } else {
        const std::uint32_t value = layout.bitsPerPixel == 16 ? Word(p) : Dword(p);
        out[x] = static_cast<std::uint16_t>(Channel(value, layout.masks[0], 5) << 11 |
                                            Channel(value, layout.masks[1], 6) << 5 |
                                            Channel(value, layout.masks[2], 5));
      }
    }
  }
}

}  // namespace dravik::bmp
