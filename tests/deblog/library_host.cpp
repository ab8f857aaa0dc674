// Loads the service library as the shell does, runs the fast heap's usage reports
// and fails when the library exports an allocation function of its own.
// Usage: deblog_library_host LIBRARY
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

#include "host/fast_heap.h"

namespace {

// The global operator new and delete in all their forms, as the linker names them.
const char* const kAllocationSymbols[] = {
    "_Znwm", "_Znam", "_ZnwmRKSt9nothrow_t", "_ZnamRKSt9nothrow_t", "_ZnwmSt11align_val_t",
    "_ZnamSt11align_val_t", "_ZnwmSt11align_val_tRKSt9nothrow_t", "_ZnamSt11align_val_tRKSt9nothrow_t",
    "_ZdlPv", "_ZdaPv", "_ZdlPvm", "_ZdaPvm", "_ZdlPvRKSt9nothrow_t", "_ZdaPvRKSt9nothrow_t",
    "_ZdlPvSt11align_val_t", "_ZdaPvSt11align_val_t", "_ZdlPvmSt11align_val_t", "_ZdaPvmSt11align_val_t",
    "_ZdlPvSt11align_val_tRKSt9nothrow_t", "_ZdaPvSt11align_val_tRKSt9nothrow_t",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  host::RunFastHeapReports();

  link_map* map = nullptr;
  dlinfo(library, RTLD_DI_LINKMAP, &map);
  int exported = 0;
  for (const char* name : kAllocationSymbols) {
    // Searching the library's scope finds the C++ runtime's definition unless the
    // library itself exports one.
    void* symbol = dlsym(library, name);
    Dl_info info{};
    if (symbol && map && dladdr(symbol, &info) && info.dli_fbase == reinterpret_cast<void*>(map->l_addr)) {
      std::fprintf(stderr, "the library exports %s\n", name);
      ++exported;
    }
  }
  dlclose(library);
  return exported == 0 ? 0 : 3;
}
