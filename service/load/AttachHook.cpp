// The library's entry routine: DllMain with process attach when the library loads,
// after the logger's static set-up, and with process detach when it unloads.
#include <dlfcn.h>

#include "service/VistorelService.h"
#include "service/load/LoadOrder.h"

namespace {

// The library's handle: the address it was loaded at.
void* ThisModule() {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&ThisModule), &info) ? info.dli_fbase : nullptr;
}

__attribute__((constructor(VISTOREL_LOAD_PRIORITY_ATTACH))) void AttachHook() {
  DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor(VISTOREL_LOAD_PRIORITY_ATTACH))) void DetachHook() {
  DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
