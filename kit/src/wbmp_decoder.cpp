/*
 * Parses the short WBMP header into the fields that StoredRowDecoder uses to locate rows, then
 * expands each stored row from bits to RGB when the base class asks for it.
 */
#include "wbmp_decoder.h"

#include <utility>

namespace caps {
namespace {

// Sides need at most three bytes (21 bits); more is not a WBMP this kit reads.
constexpr int kMaxMultiByteLength = 3;
constexpr std::uint8_t kExtensionHeadersFollow = 0x80;

}  // namespace

WbmpDecoder::WbmpDecoder(ByteSource source, MemoryBudget& budget) : StoredRowDecoder(std::move(source), budget) {}

// Bytes 0x81 0x00 give 1, then 1 * 128 + 0 = 128. Running out of data, or a third byte that still
// has its high bit set, fails.
bool WbmpDecoder::ReadMultiByte(ByteReader& reader, std::uint32_t* value) {
  *value = 0;
  for (int length = 0; length < kMaxMultiByteLength; ++length) {
    std::uint8_t byte = 0;
    if (!reader.ReadByte(&byte)) return false;
    *value = *value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

CapsResult WbmpDecoder::ReadHeader(ImageSize* size) {
  if (headerRead_) return CERR_ILLEGAL_CALL;
  ByteReader reader(source_);
  std::uint32_t type = 0;
  std::uint8_t fixedHeader = 0;
  if (!ReadMultiByte(reader, &type) || !reader.ReadByte(&fixedHeader)) return CERR_CORRUPT_DATA;
  if (type != 0 || (fixedHeader & kExtensionHeadersFollow)) return CERR_UNSUPPORTED_IMAGE;
  if (!ReadMultiByte(reader, &width_) || !ReadMultiByte(reader, &height_)) return CERR_CORRUPT_DATA;
  CapsResult checked = CheckSourceSize(width_, height_);
  if (checked != CERR_OK) return checked;
  pixelOffset_ = reader.Position();
  // At least one pixel byte must exist; rows missing after that are tolerated.
  if (pixelOffset_ >= source_.Size()) return CERR_CORRUPT_DATA;
  // Rounds up to whole bytes: 10 pixels take 2.
  rowBytes_ = (width_ + 7) / 8;
  size->width = width_;
  size->height = height_;
  headerRead_ = true;
  return CERR_OK;
}

void WbmpDecoder::ConvertRow(std::size_t storedBytes) {
  std::uint8_t* out = rgb_.data();
  for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
    if (x / 8 >= storedBytes) {
      out[0] = kBackgroundRed;
      out[1] = kBackgroundGreen;
      out[2] = kBackgroundBlue;
    } else {
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      std::uint8_t level = (row_[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      out[0] = out[1] = out[2] = level;
    }
  }
}

}  // namespace caps
