// Resampling of the engine's RGB565 images for the pictures the shell writes out.
#pragma once

namespace dravik {
class Image;
}

namespace shell {

// `out` becomes `source` resampled to width x height: each output pixel averages the
// source pixels its area covers, or, when it covers less than one, takes the nearest.
// False, `out` untouched, for an empty source or a size outside 1..16384.
bool ResizeImage(const dravik::Image& source, int width, int height, dravik::Image* out);

}  // namespace shell
