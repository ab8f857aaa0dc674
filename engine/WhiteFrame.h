// The white frame of a texture: its outermost rows and columns painted white.
#pragma once

#include "platform/types.h"

// Paints the first and last rows (all of their bytes, padding included) and the
// first and last pixel of every row 0xFFFF, in a pixel block of 16-bit RGB565 rows
// of (2 × width + 3) / 4 × 4 bytes. A zero width or height leaves the block alone.
void DrawWhiteFrame(BYTE* pixels, DWORD width, DWORD height);
