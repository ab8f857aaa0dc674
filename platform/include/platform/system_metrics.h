// System metrics: the screen size, from a setting.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
};

// SM_CXSCREEN and SM_CYSCREEN give the screen width and height in pixels: the size
// set by platform::SetScreenSize, else the environment setting VISTOREL_SCREEN
// ("WxH", for instance "320x480"), else 480 x 800. Any other index gives 0.
int GetSystemMetrics(int index);

namespace platform {

// Sets the screen size for the rest of the process (tests and hosts).
void SetScreenSize(int width, int height);

}  // namespace platform

#pragma GCC visibility pop
