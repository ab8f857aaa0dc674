// The whole picture fitted into the screen: a portrait picture into the upright
// screen, a wider or square one into the screen turned by 270 degrees. A picture that
// fits already keeps its size; a larger one is scaled down to the box, keeping its
// aspect ratio.
#pragma once

#include "platform/types.h"

struct FullImageFit {
  int rotation;  // 0 or 270
  int width;
  int height;
};

// The fit of a `width` × `height` picture into a screen of `longSide` × `shortSide`;
// a screen without a side gives a size of 0 × 0 to a picture that does not fit.
FullImageFit FitFullImageIntoScreen(DWORD width, DWORD height, int longSide, int shortSide);
