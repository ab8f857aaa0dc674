// The descriptor that the decoders exchange with the image cache: the sizes of a
// cached picture, its rendered pixels and its JPEG. Its users zero it when they
// make it (ImageCacheInfo info = {};) and call Reset when done with it.
#pragma once

#include "caps/caps.h"
#include "engine/caps/Buffer.h"
#include "platform/types.h"

struct ImageCacheInfo {
  // The limits a decoder asks a cache entry for, and those it saves an entry with.
  static constexpr LONG kLookupLimit = 128;
  static constexpr LONG kSaveLimit = 512;

  // In a request: the highest quality level accepted and the smallest limits
  // accepted. In an entry: its level and the limits it was saved with.
  LONG qualityLevel;
  LONG limitWidth;
  LONG limitHeight;
  // The source picture's size as the decoder saw it.
  DWORD sourceWidth;
  DWORD sourceHeight;
  // The size of the picture the entry holds: the rendered texture's.
  DWORD cachedWidth;
  DWORD cachedHeight;
  // The rendered picture, 16-bit RGB565, cached width x cached height; owned or borrowed.
  CodecBuffer pixels;
  // The encoded JPEG: made by a read or left by a save; null when none.
  CapsBuffer* jpeg;

  // The seven size words 0, the pixel block freed (when owned), the JPEG destroyed.
  void Reset();
  // The request of a decoder's lookup: level 0, limits kLookupLimit.
  void RequestLookup();
  // The request of a decoder's save: level 0, limits kSaveLimit; the sizes and the
  // pixels stand as they are.
  void RequestSave();
};
