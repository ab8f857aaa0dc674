/*
 * Builds the header of a stored cache entry and takes such an entry apart again, with one checksum
 * routine for both directions. Reading first settles whether the bytes are intact, then whether
 * the entry meets the request in the info, and only after that overwrites the info.
 */
#include "engine/ImageCacheEntry.h"

#include <cstring>

#include "DebLog/DebLog.h"
#include "engine/caps/ErrorLocation.h"

DWORD ImageCacheEntryChecksum(const ImageCacheEntryHeader& header) {
  // Nine words stop short of the checksum field, so the sum is the same whether that field still
  // holds 0 or is filled in.
  DWORD words[9];
  std::memcpy(words, &header, sizeof words);
  DWORD sum = 0;
  for (DWORD word : words) sum += word;
  return sum;
}

ImageCacheEntryHeader MakeImageCacheEntryHeader(const ImageCacheInfo& info, DWORD jpegBytes) {
  ImageCacheEntryHeader header{kImageCacheEntrySign, info.qualityLevel, info.limitWidth,  info.limitHeight,
                               info.sourceWidth,     info.sourceHeight, info.cachedWidth, info.cachedHeight,
                               jpegBytes,            0};
  header.checksum = ImageCacheEntryChecksum(header);
  return header;
}

bool ReadImageCacheEntry(const BYTE* entry, DWORD size, ImageCacheInfo& info) {
  // Every entry the service writes holds its whole header and exactly the JPEG
  // bytes the header names; anything shorter is damage and is not read past.
  if (size < sizeof(ImageCacheEntryHeader)) {
    DEBLOG(u"Cache entry of %u bytes is shorter than its header.", size);
    return false;
  }
  ImageCacheEntryHeader header;
  std::memcpy(&header, entry, sizeof header);
  if (header.sign != kImageCacheEntrySign) {
    DEBLOG(u"Cache header sign is NG.");
    return false;
  }
  if (header.checksum != ImageCacheEntryChecksum(header)) {
    DEBLOG(u"Cache header checksum is NG.");
    return false;
  }
  // The size test above keeps this subtraction from wrapping: an entry of 1040 bytes leaves 1000
  // for the JPEG, and a header naming 1001 is rejected.
  if (header.jpegBytes > size - sizeof header) {
    DEBLOG(u"Cache entry names %u JPEG bytes but holds %u.", header.jpegBytes,
           static_cast<DWORD>(size - sizeof header));
    return false;
  }
  if (header.qualityLevel > info.qualityLevel) {
    DEBLOG(u"Cache quality is not good.");
    return false;
  }
  if (header.limitWidth < info.limitWidth || header.limitHeight < info.limitHeight) {
    DEBLOG(u"Cache size is smaller.");
    return false;
  }
  info.sourceWidth = header.sourceWidth;
  info.sourceHeight = header.sourceHeight;
  info.cachedWidth = header.cachedWidth;
  info.cachedHeight = header.cachedHeight;
  CapsBufferDestroy(info.jpeg);
  if (CapsBufferCreate(header.jpegBytes, &info.jpeg) != CERR_OK) {  // leaves the info without a JPEG
    CODEC_LOG(u".\\ShareImageCacher");
    return false;
  }
  if (header.jpegBytes > 0) std::memcpy(info.jpeg->data, entry + sizeof header, header.jpegBytes);
  // The request words are replaced too: after a hit on an entry saved with limits 512 the info no
  // longer asks for 128, so set the request again before reusing it.
  info.qualityLevel = header.qualityLevel;
  info.limitWidth = header.limitWidth;
  info.limitHeight = header.limitHeight;
  return true;
}
