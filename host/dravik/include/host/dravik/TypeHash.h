// The engine's hash of a type name: h = 5381, then h = h * 33 + c for each UTF-16
// unit c (modulo 2^32), the result's top bit cleared; a null or empty name gives 0.
// Every scene object lists the hashes of its type names with it.
#pragma once

#include "platform/types.h"

namespace dravik {

DWORD HashTypeName(LPCWSTR name);

}  // namespace dravik
