// Scoped owners of kernel object handles, closed with CloseHandle. A file that did not
// open is INVALID_HANDLE_VALUE; a mutex, event, mapping or thread that could not be
// made is null, and so is "no file" for an owner that keeps null for it.
#pragma once

#include "foundation/ScopedGeneric.h"
#include "platform/handles.h"

struct FileHandleTraits {
  static HANDLE InvalidValue() { return INVALID_HANDLE_VALUE; }
  static void Free(HANDLE handle) { CloseHandle(handle); }
};
using ScopedFileHandle = ScopedGeneric<HANDLE, FileHandleTraits>;

struct KernelHandleTraits {
  static HANDLE InvalidValue() { return nullptr; }
  static void Free(HANDLE handle) { CloseHandle(handle); }
};
using ScopedKernelHandle = ScopedGeneric<HANDLE, KernelHandleTraits>;
