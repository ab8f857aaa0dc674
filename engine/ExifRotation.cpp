/*
 * Reads the orientation only when the block opened, closes the block in either case, then maps the
 * value to degrees.
 */
#include "engine/ExifRotation.h"

DWORD ExifRotation(CapsResult opened, CapsExif* exif) {
  int32_t orientation = 1;
  if (opened == CERR_OK && CapsExifGetOrientation(exif, &orientation) != CERR_OK) orientation = 1;
  CapsExifClose(exif);
  if (opened != CERR_OK) return 0;
  switch (orientation) {
    case 3:
      return 180;
    case 6:
      return 90;
    case 8:
      return 270;
    default:
      return 0;
  }
}
