// The handle table shared by every kind of kernel object of the platform layer.
// A HANDLE is a key into the table, never a raw pointer, so a stale or foreign
// handle is reported as ERROR_INVALID_HANDLE instead of touching freed memory.
#pragma once

#include <memory>

#include "platform/handles.h"

namespace platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // WaitForSingleObject on this object; objects that cannot be waited on fail.
  virtual DWORD Wait(DWORD timeoutMs);
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

// The object behind a handle when it is of type T; null (with ERROR_INVALID_HANDLE set) otherwise.
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace platform
