/*
 * Picks the rotation and box from the picture's orientation, then compares aspect ratios to find
 * the side that limits the scaling.
 */
#include "service/FullImageFit.h"

FullImageFit FitFullImageIntoScreen(DWORD width, DWORD height, int longSide, int shortSide) {
  FullImageFit fit{};
  int boxWidth;
  int boxHeight;
  if (width < height) {
    fit.rotation = 0;
    boxWidth = shortSide;
    boxHeight = longSide;
  } else {
    fit.rotation = 270;
    boxWidth = longSide;
    boxHeight = shortSide;
  }
  if (static_cast<int>(width) <= boxWidth && static_cast<int>(height) <= boxHeight) {
    fit.width = static_cast<int>(width);
    fit.height = static_cast<int>(height);
    return fit;
  }
  // The size is still 0 × 0 here, and a zero boxHeight must not reach the division.
  if (boxWidth <= 0 || boxHeight <= 0) return fit;
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  const float boxRatio = static_cast<float>(boxWidth) / static_cast<float>(boxHeight);
  // For 2000 × 1000 in 800 × 480, 2.0 exceeds 1.67, so the width fills the box: 800 × 400. A 1000
  // × 1000 picture gives 480 × 480.
  if (ratio > boxRatio) {
    fit.width = boxWidth;
    fit.height = static_cast<int>(static_cast<float>(boxWidth) / ratio);
  } else {
    fit.width = static_cast<int>(static_cast<float>(boxHeight) * ratio);
    fit.height = boxHeight;
  }
  return fit;
}
