// Tells animated GIF files (two or more images) from still ones.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Reads the file whole and walks its blocks; a file that cannot be read, is no GIF
// or is damaged before its second image is not animated.
bool IsAnimatedGif(LPCWSTR path);

// The block walk over the bytes of a GIF file: true when two images are found whole.
bool IsAnimatedGifData(const BYTE* data, std::size_t size);
