// Enlargement of RGB565 pixels by bilinear filtering, as a phone's GPU shows a texture
// larger than itself: each output pixel's centre is sampled between the four nearest
// source pixel centres, the edges clamped.
#pragma once

#include <cstdint>
#include <vector>

namespace shell {

// `pixels` (width x height, rows top first) enlarged to outWidth x outHeight; each side
// of the output at least that of the source, and every side at least 1.
std::vector<std::uint16_t> EnlargeBilinear(const std::uint16_t* pixels, int width, int height, int outWidth,
                                           int outHeight);

}  // namespace shell
