// GDI bitmap objects: device-independent bitmaps behind HBITMAP handles.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstddef>

#include "platform/types.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

// Description of a bitmap as GetObjectW gives it.
struct BITMAP {
  LONG bmType;        // 0
  LONG bmWidth;       // pixels
  LONG bmHeight;      // pixels
  LONG bmWidthBytes;  // bytes per row: a multiple of 4
  WORD bmPlanes;      // 1
  WORD bmBitsPixel;   // 16 or 24
  LPVOID bmBits;      // the first (top) row
};

// Copies the BITMAP record of a bitmap into `buffer` and returns its size; with a null
// buffer returns the size only. 0 with ERROR_INVALID_HANDLE for a handle that is not a
// live bitmap, and with ERROR_INVALID_PARAMETER when `bufferSize` is too small.
int GetObjectW(HGDIOBJ object, int bufferSize, LPVOID buffer);
// Frees a bitmap and its pixels; FALSE with ERROR_INVALID_HANDLE for any other handle.
BOOL DeleteObject(HGDIOBJ object);

namespace platform {

// A black device-independent bitmap of width × height pixels, top row first, each row
// padded to a multiple of 4 bytes. 16 bits per pixel are RGB565 little-endian words
// (red in bits 11-15); 24 bits are the bytes blue, green, red. *bits (when given)
// receives the first row. Null with ERROR_INVALID_PARAMETER for another depth or a
// side that is not positive or makes the pixels larger than 2^31 - 1 bytes, and with
// ERROR_NOT_ENOUGH_MEMORY when the pixels cannot be allocated.
HBITMAP CreateDeviceIndependentBitmap(LONG width, LONG height, WORD bitsPerPixel, void** bits);

}  // namespace platform

namespace platform::testing {

// The number of bitmaps created and not yet deleted in this process.
std::size_t LiveBitmapCount();

}  // namespace platform::testing

#pragma GCC visibility pop
