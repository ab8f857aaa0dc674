// The in-memory BMP that carries every picture to the UI engine: 16 bits a pixel,
// BI_BITFIELDS masks 0xF800, 0x07E0 and 0x001F, three colours used, rows bottom-up
// behind a 66-byte header. The block comes from counted allocation (CountedAlloc)
// and belongs to the caller, which gives it back with CountedFree.
//
// The two builders of the family differ only at the edges:
//   MakeAlbumBitmapFile     (CZAVAlbumModule::MakeBitmapFile): a zero width or height
//                           gives a 66-byte BMP without pixels; no block: false,
//                           nothing logged.
//   MakeProviderBitmapFile  (ImageProvider::MakeBitmapFile): a zero width or height
//                           is refused before any allocation; no block: false and
//                           "No Memory !!!".
// A picture whose BMP would not fit in 32 bits counts as a block not available. On
// false the out values are not set.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr DWORD kBitmapHeaderBytes = 66;

// Bytes of one row of a 16-bit pixel block: 2 × width rounded up to a multiple of 4.
inline std::size_t PixelRowBytes(DWORD width) { return (2 * std::size_t{width} + 3) / 4 * 4; }

// `pixels` holds `height` rows of PixelRowBytes(width) bytes, top row first.
bool MakeAlbumBitmapFile(DWORD width, DWORD height, const BYTE* pixels, BYTE** file, DWORD* fileSize);
bool MakeProviderBitmapFile(DWORD width, DWORD height, const BYTE* pixels, BYTE** file, DWORD* fileSize);
