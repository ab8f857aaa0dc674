// The testing hooks of the video thumbnailer, exported by its server library
// libvideothumbnailer.so: a program that calls them links that library.
#pragma once
#pragma GCC visibility push(default)  // exported by libvideothumbnailer.so

#include "platform/types.h"

namespace platform::testing {

// The depth of the bitmaps that later thumbnails are made at: 16 or 24 (the default).
void SetVideoThumbnailBitsPerPixel(WORD bitsPerPixel);
// The number of get_Thumbnail calls in this process, failed ones included.
unsigned VideoThumbnailRequests();

}  // namespace platform::testing

#pragma GCC visibility pop
