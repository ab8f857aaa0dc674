// Exif data of JPEG files: the orientation of IFD 0 and the thumbnail of IFD 1.
#pragma once

#include "caps/caps_types.h"

// Opens the Exif block (APP1 "Exif") of a JPEG; CERR_ITEM_NOT_FOUND when there is none.
CAPS_EXTERN_C CAPS_API CapsResult CapsExifOpenFromFile(const char16_t* path, CapsExif** exif);
CAPS_EXTERN_C CAPS_API CapsResult CapsExifOpenFromBuffer(const CapsBuffer* buffer, CapsExif** exif);
// The Orientation tag of IFD 0 as stored; 1 when the tag is absent.
CAPS_EXTERN_C CAPS_API CapsResult CapsExifGetOrientation(const CapsExif* exif, int32_t* orientation);
// Frees the handle; null does nothing.
CAPS_EXTERN_C CAPS_API CapsResult CapsExifClose(CapsExif* exif);

// A new buffer (free it with CapsBufferDestroy) holding the JPEG thumbnail of a
// JPEG file's Exif block; CERR_ITEM_NOT_FOUND when there is none.
CAPS_EXTERN_C CAPS_API CapsResult CapsExifLoadThumbnailFromFile(const char16_t* path, CapsBuffer** thumbnail);
