/*
 * Wraps bare RGB565 pixels in a complete BMP built in memory, so an image can load them without a
 * file on disk. LoadRgb565Pixels passes the bytes from MakeRgb565Bmp to the image and returns its
 * answer. The caller must supply width x height readable pixels without gaps between rows.
 */
#include "Rgb565Image.h"

#include <cstring>

#include "host/dravik/Image.h"

namespace shell {
namespace {

void PutLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> MakeRgb565Bmp(const std::uint16_t* pixels, int width, int height) {
  constexpr std::size_t kHeader = 66;  // file header 14, info header 40, three masks
  // Rows are padded to a multiple of four bytes: width 3 needs 6 and takes 8, the last two left
  // zero by the fill.
  const std::size_t stride = (static_cast<std::size_t>(width) * 2 + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> bmp(kHeader + stride * height, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
  PutLe(bmp, 10, kHeader, 4);
  PutLe(bmp, 14, 40, 4);
  PutLe(bmp, 18, static_cast<std::uint32_t>(width), 4);
  PutLe(bmp, 22, static_cast<std::uint32_t>(height), 4);
  PutLe(bmp, 26, 1, 2);
  PutLe(bmp, 28, 16, 2);
  PutLe(bmp, 30, 3, 4);  // BI_BITFIELDS
  PutLe(bmp, 34, static_cast<std::uint32_t>(stride * height), 4);
  PutLe(bmp, 46, 3, 4);
  PutLe(bmp, 54, 0xF800, 4);
  PutLe(bmp, 58, 0x07E0, 4);
  PutLe(bmp, 62, 0x001F, 4);
  // The positive height in the header means bottom-up, so with height 2 source row 0 goes to
  // offset 66 + stride.
  for (int y = 0; y < height; ++y)  // bottom-up
    std::memcpy(&bmp[kHeader + stride * (height - 1 - y)], pixels + static_cast<std::size_t>(y) * width,
                static_cast<std::size_t>(width) * 2);
  return bmp;
}

bool LoadRgb565Pixels(const std::uint16_t* pixels, int width, int height, dravik::Image* out) {
  const std::vector<std::uint8_t> bmp = MakeRgb565Bmp(pixels, width, height);
  return out->LoadMemory(bmp.data(), static_cast<DWORD>(bmp.size()));
}

}  // namespace shell
