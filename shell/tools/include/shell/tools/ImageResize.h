// Resampling of the engine's RGB565 images for the pictures the shell writes out: a
// side that shrinks goes through the imaging kit's renderer, the same area resampler
// that makes the service's textures; a side that grows is filtered bilinearly, as the
// phone's GPU shows a texture larger than itself.
#pragma once

#include <cstdint>
#include <vector>

namespace dravik {
class Image;
}

namespace shell {

// The pixels of `source` resampled to width x height, rows top first. Along a side
// that shrinks each output pixel is the mean of the source area it covers, partly
// covered source pixels counting with their share; along a side that grows it is
// interpolated linearly between the two source pixels nearest its centre (the edge
// pixels held beyond the last centres); at the source's own size the pixels are
// copied. Empty for an empty source, or a side of either outside the kit's 1..16383.
std::vector<std::uint16_t> ResamplePixels(const dravik::Image& source, int width, int height);

// `out` becomes `source` resampled as above; false, `out` untouched, when there are no
// pixels.
bool ResizeImage(const dravik::Image& source, int width, int height, dravik::Image* out);

}  // namespace shell
