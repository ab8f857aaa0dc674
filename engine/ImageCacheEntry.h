// The bytes of one image cache entry, as stored in a slot of the store: a 40-byte
// header of little-endian 32-bit words, then the JPEG of the cached picture.
#pragma once

#include "engine/ImageCacheInfo.h"
#include "platform/types.h"

struct ImageCacheEntryHeader {
  DWORD sign;  // kImageCacheEntrySign
  LONG qualityLevel;
  LONG limitWidth;
  LONG limitHeight;
  DWORD sourceWidth;
  DWORD sourceHeight;
  DWORD cachedWidth;
  DWORD cachedHeight;
  DWORD jpegBytes;
  DWORD checksum;  // the sum of the nine words before it, modulo 2^32
};
static_assert(sizeof(ImageCacheEntryHeader) == 40);

constexpr DWORD kImageCacheEntrySign = 0x13579247;

// The sum of the header's first nine words.
DWORD ImageCacheEntryChecksum(const ImageCacheEntryHeader& header);

// The header of an entry holding `jpegBytes` bytes of JPEG for the info's seven size
// words, its checksum included.
ImageCacheEntryHeader MakeImageCacheEntryHeader(const ImageCacheInfo& info, DWORD jpegBytes);

// Checks an entry read from the store against the request in the info's first
// three words and, when it passes, gives the info the entry's seven size words and
// a new JPEG buffer with the entry's JPEG. Each rejection is logged; a rejected
// entry leaves the info untouched, and nothing beyond `size` bytes is read.
bool ReadImageCacheEntry(const BYTE* entry, DWORD size, ImageCacheInfo& info);
