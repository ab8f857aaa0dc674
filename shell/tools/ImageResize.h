// Resampling of the engine's RGB565 images for the pictures the shell writes out.
#pragma once

#include <cstdint>
#include <vector>

namespace dravik {
class Image;
}

namespace shell {

// The pixels of `source` resampled to width x height, rows top first: each output
// pixel averages the source pixels its area covers, or, when it covers less than one,
// takes the nearest. Empty for an empty source or a size outside 1..16384.
std::vector<std::uint16_t> ResamplePixels(const dravik::Image& source, int width, int height);

// `out` becomes `source` resampled as above; false, `out` untouched, when there are no
// pixels.
bool ResizeImage(const dravik::Image& source, int width, int height, dravik::Image* out);

}  // namespace shell
