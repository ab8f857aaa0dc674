/*
 * Parses a BMP or packed DIB header once, then turns stored rows into RGB triplets. ReadHeader
 * calls ReadInfoHeader before ReadPalette, because the depth, the entry width and the start of the
 * colour table come from the info header. The outcome is kept in member fields, and ConvertRow
 * relies on them to translate row_ into rgb_, so it needs a ReadHeader that succeeded. Shallow
 * pixels go through palette_, 16 and 32-bit pixels through the three channel masks, and 24-bit
 * pixels are only reordered.
 */
#include "bmp_decoder.h"

#include <bit>
#include <utility>

namespace caps {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::uint32_t kCompressionAlphaBitfields = 6;

std::uint16_t Word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
std::uint32_t Dword(const std::uint8_t* bytes) {
  // The top byte is widened to unsigned before its shift, since as an int a value of 0x80 or more
  // would reach the sign bit. Bytes 36 00 00 80 give 0x80000036.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsKnownInfoHeader(std::uint32_t bytes) {
  return bytes == kCoreHeaderBytes || bytes == 40 || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

}  // namespace

BmpDecoder::BmpDecoder(ByteSource source, MemoryBudget& budget) : StoredRowDecoder(std::move(source), budget) {}

CapsResult BmpDecoder::ReadHeader(ImageSize* size) {
  if (headerRead_) return CERR_ILLEGAL_CALL;
  std::uint8_t fileHeader[kFileHeaderBytes];
  // A packed DIB must hold these 14 bytes too; there they are the start of the info header, which
  // is read again from offset 0.
  if (source_.ReadAt(0, fileHeader, sizeof fileHeader) != sizeof fileHeader) return CERR_CORRUPT_DATA;
  bool hasFileHeader = fileHeader[0] == 'B' && fileHeader[1] == 'M';
  std::uint64_t infoOffset = hasFileHeader ? kFileHeaderBytes : 0;
  std::uint64_t headerEnd = 0;
  CapsResult result = ReadInfoHeader(infoOffset, &headerEnd);
  if (result != CERR_OK) return result;
  // The file header says where the pixels are; a packed DIB has them after its
  // colour table (which deeper pixels may carry too, unused).
  std::uint32_t declaredOffset = hasFileHeader ? Dword(fileHeader + 10) : 0;
  // An offset that points into the headers is not believed; the pixels are then taken to follow
  // the colour table, as in a packed DIB.
  bool declared = hasFileHeader && declaredOffset >= headerEnd;
  if (bitsPerPixel_ <= 8) {
    // The table must stop where the pixels start. With headerEnd 54, a declared offset of 118 and
    // 4-byte entries there is room for 16. headerEnd is at most 14 + 124 here, so the narrowing
    // loses nothing.
    std::uint32_t room = declared ? (declaredOffset - static_cast<std::uint32_t>(headerEnd)) / paletteEntryBytes_ : 256;
    result = ReadPalette(headerEnd, room);
    if (result != CERR_OK) return result;
  }
  // Above 8 bits ReadPalette has not limited paletteCount_, which is still the raw 32-bit header
  // field, hence the 64-bit product.
  pixelOffset_ = declared ? declaredOffset : headerEnd + std::uint64_t{paletteCount_} * paletteEntryBytes_;
  // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
  // / 32 is 4, so the row takes 16 bytes.
  rowBytes_ = (std::uint64_t{width_} * bitsPerPixel_ + 31) / 32 * 4;
  // At least one byte of pixel data must exist; data that ends early is still accepted here.
  if (pixelOffset_ >= source_.Size()) return CERR_CORRUPT_DATA;
  size->width = width_;
  size->height = height_;
  headerRead_ = true;
  return CERR_OK;
}

CapsResult BmpDecoder::ReadInfoHeader(std::uint64_t offset, std::uint64_t* headerEnd) {
  std::uint8_t header[124] = {};
  if (source_.ReadAt(offset, header, 4) != 4) return CERR_CORRUPT_DATA;
  std::uint32_t headerBytes = Dword(header);
  // This also bounds the next read: the largest accepted size, 124, exactly fills the local array.
  if (!IsKnownInfoHeader(headerBytes)) return CERR_UNSUPPORTED_IMAGE;
  if (source_.ReadAt(offset, header, headerBytes) != headerBytes) return CERR_CORRUPT_DATA;
  *headerEnd = offset + headerBytes;
  std::int64_t height = 0;
  // The core layout has 16-bit unsigned sides and 3-byte palette entries. It sets neither
  // compression_ nor paletteCount_, so their zero defaults mean uncompressed with a full palette.
  if (headerBytes == kCoreHeaderBytes) {
    paletteEntryBytes_ = 3;
    width_ = Word(header + 4);
    height = Word(header + 6);
    bitsPerPixel_ = Word(header + 10);
  } else {
    auto width = static_cast<std::int32_t>(Dword(header + 4));
    if (width <= 0) return CERR_CORRUPT_DATA;
    width_ = static_cast<std::uint32_t>(width);
    height = static_cast<std::int32_t>(Dword(header + 8));
    bitsPerPixel_ = Word(header + 14);
    compression_ = Dword(header + 16);
    paletteCount_ = Dword(header + 32);
  }
  // A negative height marks rows stored top first. Zero is refused by CheckSourceSize.
  bottomUp_ = height > 0;
  // The 64-bit height lets the lowest 32-bit value, -2147483648, be negated without overflow.
  height_ = static_cast<std::uint32_t>(height < 0 ? -height : height);
  CapsResult checked = CheckSourceSize(width_, height_);
  if (checked != CERR_OK) return checked;

  switch (bitsPerPixel_) {
    case 1: case 2: case 4: case 8: case 24:
      if (compression_ != kCompressionRgb) return CERR_UNSUPPORTED_IMAGE;
      return CERR_OK;
    case 16: case 32: break;
    default: return CERR_UNSUPPORTED_IMAGE;
  }
  // Defaults for uncompressed pixels: five bits a channel at 16 bits, where the top bit is
  // ignored, and eight bits a channel at 32.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bitsPerPixel_ == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  if (compression_ == kCompressionBitfields || compression_ == kCompressionAlphaBitfields) {
    const std::uint8_t* maskBytes = header + kInfoHeaderBytes;
    // Larger headers already contain the masks at offset 40. For the 40-byte header they are read
    // into that same place, so maskBytes serves both, and headerEnd moves on so that what follows
    // is located after them.
    if (headerBytes == kInfoHeaderBytes) {
      // The masks follow a plain info header.
      std::uint32_t maskCount = compression_ == kCompressionAlphaBitfields ? 4 : 3;
      if (source_.ReadAt(*headerEnd, header + kInfoHeaderBytes, maskCount * 4) != maskCount * 4) {
        return CERR_CORRUPT_DATA;
      }
      *headerEnd += maskCount * 4;
    }
    // A fourth mask, for alpha, is stepped over but not used.
    for (int channel = 0; channel < 3; ++channel) masks[channel] = Dword(maskBytes + channel * 4);
  } else if (compression_ != kCompressionRgb) {
    return CERR_UNSUPPORTED_IMAGE;
  }
  if (MakeChannel(masks[0], &red_) != CERR_OK || MakeChannel(masks[1], &green_) != CERR_OK ||
      MakeChannel(masks[2], &blue_) != CERR_OK) {
    return CERR_CORRUPT_DATA;
  }
  return CERR_OK;
}

CapsResult BmpDecoder::ReadPalette(std::uint64_t offset, std::uint32_t room) {
  const std::uint32_t entryBytes = paletteEntryBytes_;
  std::uint32_t full = 1u << bitsPerPixel_;
  // Zero stands for a full table, and a larger count is cut to it. This keeps the reads within
  // entries and palette_: at 8 bits, at most 256 entries.
  paletteCount_ = paletteCount_ == 0 || paletteCount_ > full ? full : paletteCount_;
  if (paletteCount_ > room) paletteCount_ = room;
  std::uint8_t entries[256 * 4];
  std::size_t bytes = std::size_t{paletteCount_} * entryBytes;
  if (source_.ReadAt(offset, entries, bytes) != bytes) return CERR_CORRUPT_DATA;
  for (std::uint32_t index = 0; index < paletteCount_; ++index) {
    // Entries are stored blue first, while palette_ is red first. The fourth byte of a 4-byte
    // entry is dropped.
    const std::uint8_t* bgr = entries + index * entryBytes;
    palette_[index * 3] = bgr[2];
    palette_[index * 3 + 1] = bgr[1];
    palette_[index * 3 + 2] = bgr[0];
  }
  return CERR_OK;
}

CapsResult BmpDecoder::MakeChannel(std::uint32_t mask, Channel* channel) {
  *channel = Channel{};
  // An empty mask is valid; its maximum stays 0 and Extract returns 0 for that channel.
  if (mask == 0) return CERR_OK;
  std::uint32_t shift = static_cast<std::uint32_t>(std::countr_zero(mask));
  std::uint32_t value = mask >> shift;
  // Adding 1 to a solid run of low bits clears them all: 0x7C00 shifts down to 0x1F, and 0x1F &
  // 0x20 is 0. A mask with a gap, such as 5, leaves 5 & 6 = 4.
  if ((value & (value + 1)) != 0) return CERR_CORRUPT_DATA;  // not one run of bits
  *channel = Channel{mask, shift, value};
  return CERR_OK;
}

std::uint8_t BmpDecoder::Extract(std::uint32_t pixel, const Channel& channel) {
  if (channel.maximum == 0) return 0;
  std::uint64_t value = (pixel & channel.mask) >> channel.shift;
  // Scales the channel to 0..255, rounded to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and
  // 31 gives 255. A mask may be up to 32 bits wide, so the product needs 64 bits.
  return static_cast<std::uint8_t>((value * 255 + channel.maximum / 2) / channel.maximum);
}

void BmpDecoder::ConvertRow(std::size_t storedBytes) {
  // Counts the whole pixels in the stored bytes: 10 bytes at 24 bits hold 3. Later columns get the
  // background, so a cut row never reads past its data.
  const std::uint64_t pixels = std::uint64_t{storedBytes} * 8 / bitsPerPixel_;
  const std::uint8_t* in = row_.data();
  std::uint8_t* out = rgb_.data();
  for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
    if (x >= pixels) {
      out[0] = kBackgroundRed;
      out[1] = kBackgroundGreen;
      out[2] = kBackgroundBlue;
      continue;
    }
    switch (bitsPerPixel_) {
      case 24:
        out[0] = in[x * 3 + 2];
        out[1] = in[x * 3 + 1];
        out[2] = in[x * 3];
        break;
      case 16:
      case 32: {
        std::uint32_t pixel = bitsPerPixel_ == 16 ? Word(in + x * 2) : Dword(in + x * 4);
        out[0] = Extract(pixel, red_);
        out[1] = Extract(pixel, green_);
        out[2] = Extract(pixel, blue_);
        break;
      }
      default: {
        std::uint64_t bit = std::uint64_t{x} * bitsPerPixel_;
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 starts at bit 8
        // and shifts by 4 for the high half of byte 1; x = 3 shifts by 0 for the low half.
        unsigned shift = 8 - bitsPerPixel_ - static_cast<unsigned>(bit % 8);
        unsigned index = (in[bit / 8] >> shift) & ((1u << bitsPerPixel_) - 1);
        // Indices past the palette show black (the palette's unused entries are zero).
        out[0] = palette_[index * 3];
        out[1] = palette_[index * 3 + 1];
        out[2] = palette_[index * 3 + 2];
        break;
      }
    }
  }
}

}  // namespace caps
