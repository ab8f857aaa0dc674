// libtiff, loaded on the first TIFF file rather than with the kit: most programs that
// load the kit never read a TIFF, and libtiff with the libraries it needs in turn
// (WebP, Zstandard, LZMA, LERC, JBIG, libdeflate) costs more to load at start than
// the rest of the kit's libraries together.
#pragma once

#include <tiffio.h>

namespace caps {

// The libtiff functions that the kit's TIFF decoder calls.
struct TiffLibrary {
  decltype(&TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&TIFFClientOpenExt) ClientOpenExt;
  decltype(&TIFFClose) Close;
  decltype(&TIFFGetField) GetField;
  decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted;
  decltype(&TIFFIsTiled) IsTiled;
  decltype(&TIFFScanlineSize) ScanlineSize;
  decltype(&TIFFReadScanline) ReadScanline;
  decltype(&TIFFRGBAImageOK) RGBAImageOK;
  decltype(&TIFFRGBAImageBegin) RGBAImageBegin;
  decltype(&TIFFRGBAImageGet) RGBAImageGet;
  decltype(&TIFFRGBAImageEnd) RGBAImageEnd;
};

// libtiff's functions, the library loaded by the first call; null when it cannot be
// loaded or lacks one of them, after a line of debug output that tells why (once).
const TiffLibrary* LoadedTiffLibrary();

}  // namespace caps
