/*
 * Opens libtiff at run time and fills a table with the addresses of the functions the decoder
 * calls. LoadedTiffLibrary runs Load on its first call and keeps the outcome, table or null, for
 * the life of the process.
 */
#include "tiff_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/wide.h"

namespace caps {
namespace {

// Finds `name` in `library` into *function; false when it is missing.
template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

void ReportUnavailable(const std::string& why) {
  NKDbgPrintfW(u"Caps: TIFF files cannot be read: %s\r\n", platform::Utf8ToUtf16(why).c_str());
}

const TiffLibrary* Load() {
  // RTLD_NOW resolves the library's functions here, so a missing one fails the load instead of a
  // later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void* library = dlopen(VISTOREL_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    // dlerror may return null, from which no std::string can be made.
    ReportUnavailable(error ? error : VISTOREL_TIFF_LIBRARY);
    return nullptr;
  }
  // The library stays loaded for the life of the process, as it would if linked.
  static TiffLibrary functions;
  // The chain stops at the first missing name and leaves the table partly filled, so it is handed
  // out only when all were found.
  const bool found =
      Find(library, "TIFFOpenOptionsAlloc", &functions.OpenOptionsAlloc) &&
      Find(library, "TIFFOpenOptionsFree", &functions.OpenOptionsFree) &&
      Find(library, "TIFFOpenOptionsSetMaxSingleMemAlloc", &functions.OpenOptionsSetMaxSingleMemAlloc) &&
      Find(library, "TIFFOpenOptionsSetErrorHandlerExtR", &functions.OpenOptionsSetErrorHandlerExtR) &&
      Find(library, "TIFFOpenOptionsSetWarningHandlerExtR", &functions.OpenOptionsSetWarningHandlerExtR) &&
      Find(library, "TIFFClientOpenExt", &functions.ClientOpenExt) && Find(library, "TIFFClose", &functions.Close) &&
      Find(library, "TIFFGetField", &functions.GetField) &&
      Find(library, "TIFFGetFieldDefaulted", &functions.GetFieldDefaulted) &&
      Find(library, "TIFFIsTiled", &functions.IsTiled) && Find(library, "TIFFScanlineSize", &functions.ScanlineSize) &&
      Find(library, "TIFFReadScanline", &functions.ReadScanline) &&
      Find(library, "TIFFRGBAImageOK", &functions.RGBAImageOK) &&
      Find(library, "TIFFRGBAImageBegin", &functions.RGBAImageBegin) &&
      Find(library, "TIFFRGBAImageGet", &functions.RGBAImageGet) &&
      Find(library, "TIFFRGBAImageEnd", &functions.RGBAImageEnd);
  if (!found) {
    ReportUnavailable(std::string(VISTOREL_TIFF_LIBRARY) + " lacks a function the kit calls");
    return nullptr;
  }
  return &functions;
}

}  // namespace

const TiffLibrary* LoadedTiffLibrary() {
  // The language runs this initialisation once even when threads arrive together. A null result is
  // kept too, so a failed load is neither retried nor reported again.
  static const TiffLibrary* const library = Load();
  return library;
}

}  // namespace caps
