// Quarter-turn rotation and crop: between the picture as the user sees it
// (rotated, then cropped) and the source's own pixels.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace caps {

struct Rect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size of the source turned clockwise by `quarterTurns` (0 to 3).
ImageSize RotatedSize(ImageSize source, int quarterTurns);

// The rectangle of the source's own pixels that `view`, a rectangle of the rotated
// picture, shows.
Rect SourceRectOfView(const Rect& view, ImageSize source, int quarterTurns);

}  // namespace caps
