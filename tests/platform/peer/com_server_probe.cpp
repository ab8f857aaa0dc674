// A program of the platform tests that links libplatform.so alone. Prints the shared
// objects mapped into it ("before NAME"), creates the video thumbnailer ("created
// HRESULT", in hexadecimal), and prints them again ("after NAME").
#include <cstdio>

#include "platform/com.h"
#include "platform/video_thumbnailer.h"
#include "support/mapped_objects.h"

int main() {
  test_support::PrintMappedObjects("before");
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;
  void* object = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object);
  std::printf("created %08X\n", static_cast<unsigned>(created));
  test_support::PrintMappedObjects("after");
  if (object) static_cast<IUnknown*>(object)->Release();
  CoUninitialize();
  return 0;
}
