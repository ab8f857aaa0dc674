// The kit's PNG decoder over arbitrary bytes. Each chunk's CRC is made right
// before the decode, so that mutated chunks reach the decoder's own checks of
// their contents instead of stopping at the checksum.
#include <zlib.h>

#include <vector>

#include "kit_fuzz_harness.h"

namespace {

std::uint32_t BigEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void MendChunkChecksums(std::vector<std::uint8_t>& png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) break;
    const auto crc = static_cast<std::uint32_t>(crc32(0, &png[at + 4], length + 4));
    std::uint8_t* field = &png[at + 8 + length];
    for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> png(data, data + size);
  MendChunkChecksums(png);
  kit_fuzz::DecodeAndRender(png.data(), png.size(), CAPS_FORMAT_PNG);
  return 0;
}
