// The clockwise rotation that a picture's Exif orientation asks for.
#pragma once

#include "caps/caps.h"
#include "platform/types.h"

// 0, 90, 180 or 270 degrees from the Exif block that CapsExifOpenFromFile or
// CapsExifOpenFromBuffer opened with the result `opened`: orientation 1 (also when the
// tag is absent or unreadable) gives 0, 3 gives 180, 6 gives 90, 8 gives 270; the
// mirrored orientations, any other value and a block that did not open give 0. The
// block is closed.
DWORD ExifRotation(CapsResult opened, CapsExif* exif);
