// A scoped owner of a view of a file mapping (MapViewOfFile), unmapped with
// UnmapViewOfFile; null when the view could not be mapped.
#pragma once

#include "foundation/ScopedGeneric.h"
#include "platform/file_mapping.h"

struct MappedViewTraits {
  static void* InvalidValue() { return nullptr; }
  static void Free(void* view) { UnmapViewOfFile(view); }
};
using ScopedMappedView = ScopedGeneric<void*, MappedViewTraits>;
