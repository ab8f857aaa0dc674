// RGB565 pixels, rows top first, as the engine's images: packed as a 16-bit BMP in
// memory, the form dravik::Image loads.
#pragma once

#include <cstdint>
#include <vector>

namespace dravik {
class Image;
}

namespace shell {

std::vector<std::uint8_t> MakeRgb565Bmp(const std::uint16_t* pixels, int width, int height);

// `out` loads the pixels; false when it refuses them.
bool LoadRgb565Pixels(const std::uint16_t* pixels, int width, int height, dravik::Image* out);

}  // namespace shell
