/*
 * Turns a server's file name into a callable factory: a bare name becomes a path beside this
 * library, dlopen loads it and dlsym finds the entry point. Both kinds of failure go through one
 * report to the debug output and end in null, so the caller has a single case to handle.
 */
#include "com_server_library.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/debug_output.h"
#include "platform/wide.h"

namespace platform {
namespace {

// The folder of this library, with its final slash; empty when it cannot be told.
std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LoadComServer), &info) || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text always has 38 characters, such as {46E80774-C70A-4C94-99DA-8F1F468914DB}, so 40 bytes
// hold it with its terminator.
std::u16string ClassText(REFCLSID clsid) {
  char text[40];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(clsid.Data1), clsid.Data2, clsid.Data3, clsid.Data4[0], clsid.Data4[1],
                clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
  return Utf8ToUtf16(text);
}

void ReportFailure(REFCLSID clsid, const std::string& path) {
  const char* reason = dlerror();
  NKDbgPrintfW(u"CoCreateInstance: the server of class %s cannot be loaded from %s: %s\r\n", ClassText(clsid).c_str(),
               Utf8ToUtf16(path).c_str(), Utf8ToUtf16(reason ? reason : "no reason given").c_str());
}

}  // namespace

ComClassFactory LoadComServer(REFCLSID clsid, const std::string& fileName, const char* entryPoint) {
  const std::string path = fileName.find('/') == std::string::npos ? OwnFolder() + fileName : fileName;
  // RTLD_NOW makes an unresolved symbol fail here, where it is reported, and not at a later call
  // into the server.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    ReportFailure(clsid, path);
    return nullptr;
  }
  void* entry = dlsym(library, entryPoint);
  if (!entry) {
    // Reported before dlclose, which could replace the message that dlerror still holds.
    ReportFailure(clsid, path);
    dlclose(library);
    return nullptr;
  }
  return reinterpret_cast<ComClassFactory>(entry);
}

}  // namespace platform
