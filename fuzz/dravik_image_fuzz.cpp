// The UI engine's in-memory BMP loader over arbitrary bytes: a refused block leaves
// the image empty, a loaded one has every pixel readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/dravik/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dravik::Image image;
  const bool loaded = image.LoadMemory(data, static_cast<DWORD>(size));
  if (!loaded && (image.GetWidth() != 0 || image.GetHeight() != 0)) std::abort();
  unsigned sum = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) sum += image.GetPixel(x, y);
  return static_cast<int>(sum & 0);
}
