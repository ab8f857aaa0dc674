/*
 * Clears a cache descriptor and fills in its request words; entries saved with limits 512 meet the
 * 128 that a later lookup asks for.
 */
#include "engine/ImageCacheInfo.h"

void ImageCacheInfo::Reset() {
  qualityLevel = 0;
  limitWidth = 0;
  limitHeight = 0;
  sourceWidth = 0;
  sourceHeight = 0;
  cachedWidth = 0;
  cachedHeight = 0;
  pixels.Free();
  if (jpeg) CapsBufferDestroy(jpeg);
  jpeg = nullptr;
}

void ImageCacheInfo::RequestLookup() {
  qualityLevel = 0;
  limitWidth = kLookupLimit;
  limitHeight = kLookupLimit;
}

void ImageCacheInfo::RequestSave() {
  qualityLevel = 0;
  limitWidth = kSaveLimit;
  limitHeight = kSaveLimit;
}
