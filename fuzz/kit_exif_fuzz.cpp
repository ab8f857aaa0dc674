// The kit's Exif reader over arbitrary bytes, placed after a JPEG start and an APP1
// marker; the input's first two bytes are the segment's length, so the fuzzer
// drives the segment search as well as libexif's parsing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "caps/caps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t total = 4 + size;
  auto bytes = std::make_unique<std::uint8_t[]>(total);
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;
  bytes[2] = 0xFF;
  bytes[3] = 0xE1;
  if (size) std::memcpy(bytes.get() + 4, data, size);
  CapsBuffer buffer{static_cast<std::uint32_t>(total), bytes.get()};
  CapsExif* exif = nullptr;
  if (CapsExifOpenFromBuffer(&buffer, &exif) == CERR_OK) {
    std::int32_t orientation = 0;
    CapsExifGetOrientation(exif, &orientation);
    CapsExifClose(exif);
  }
  return 0;
}
