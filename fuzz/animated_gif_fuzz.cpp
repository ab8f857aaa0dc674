// The animated-GIF probe over arbitrary bytes: it must never read past them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/AnimatedGif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so that the sanitizer sees any read beyond them.
  const std::vector<BYTE> bytes(data, data + size);
  IsAnimatedGifData(bytes.data(), bytes.size());
  return 0;
}
