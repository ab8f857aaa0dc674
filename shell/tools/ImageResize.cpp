#include "ImageResize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/dravik/Image.h"

namespace shell {

std::vector<std::uint16_t> ResamplePixels(const dravik::Image& source, int width, int height) {
  const int w = source.GetWidth(), h = source.GetHeight();
  if (w <= 0 || h <= 0 || width < 1 || height < 1 || width > 16384 || height > 16384) return {};
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * h / height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * h / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * w / width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * w / width));
      std::uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint16_t p = source.GetPixel(sx, sy);
          r += p >> 11;
          g += (p >> 5) & 0x3F;
          b += p & 0x1F;
          ++n;
        }
      pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint16_t>(((r / n) << 11) | ((g / n) << 5) | (b / n));
    }
  }
  return pixels;
}

bool ResizeImage(const dravik::Image& source, int width, int height, dravik::Image* out) {
  const std::vector<std::uint16_t> pixels = ResamplePixels(source, width, height);
  return !pixels.empty() && out->LoadPixels(width, height, pixels.data());
}

}  // namespace shell
