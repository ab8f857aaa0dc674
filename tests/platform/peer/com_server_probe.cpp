// A program of the platform tests that links libplatform.so alone. Prints the file
// name of every shared object mapped into it ("before NAME"), creates the video
// thumbnailer ("created HRESULT", in hexadecimal), and prints them again
// ("after NAME").
#include <link.h>

#include <cstdio>
#include <cstring>

#include "platform/com.h"
#include "platform/video_thumbnailer.h"

namespace {

int PrintObject(dl_phdr_info* info, size_t, void* label) {
  const char* path = info->dlpi_name;
  if (!path || !*path) return 0;  // the program itself and the vDSO
  const char* slash = std::strrchr(path, '/');
  std::printf("%s %s\n", static_cast<const char*>(label), slash ? slash + 1 : path);
  return 0;
}

}  // namespace

int main() {
  dl_iterate_phdr(PrintObject, const_cast<char*>("before"));
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;
  void* object = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object);
  std::printf("created %08X\n", static_cast<unsigned>(created));
  dl_iterate_phdr(PrintObject, const_cast<char*>("after"));
  if (object) static_cast<IUnknown*>(object)->Release();
  CoUninitialize();
  return 0;
}
