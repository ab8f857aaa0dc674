// The in-memory BMP that carries every picture to the UI engine: 16 bits a pixel,
// BI_BITFIELDS masks 0xF800, 0x07E0 and 0x001F, three colours used, rows bottom-up
// behind a 66-byte header. The block comes from counted allocation and is handed
// out in its owner, a CountedBlock.
//
// The two builders of the family differ only at the edges:
//   AlbumBitmapFile     (CZAVAlbumModule::MakeBitmapFile): a zero width or height
//                       gives a 66-byte BMP without pixels; no block: empty, nothing
//                       logged.
//   ProviderBitmapFile  (ImageProvider::MakeBitmapFile): a zero width or height is
//                       refused before any allocation; no block: empty and
//                       "No Memory !!!".
// A picture whose BMP would not fit in 32 bits counts as a block not available.
#pragma once

#include <cstddef>

#include "foundation/CountedBlock.h"
#include "platform/types.h"

inline constexpr DWORD kBitmapHeaderBytes = 66;

// Bytes of one row of a 16-bit pixel block: 2 × width rounded up to a multiple of 4.
inline std::size_t PixelRowBytes(DWORD width) { return (2 * std::size_t{width} + 3) / 4 * 4; }

// `pixels` holds `height` rows of PixelRowBytes(width) bytes, top row first.
CountedBlock AlbumBitmapFile(DWORD width, DWORD height, const BYTE* pixels);
CountedBlock ProviderBitmapFile(DWORD width, DWORD height, const BYTE* pixels);
