/*
 * Hashes a type name, case included, by multiplying by 33 and adding each character.
 */
#include "host/dravik/TypeHash.h"

namespace dravik {

DWORD HashTypeName(LPCWSTR name) {
  if (!name || !*name) return 0;
  DWORD hash = 5381;
  for (; *name; ++name) hash = hash * 33 + static_cast<DWORD>(*name);
  // Dropping the top bit keeps the result within 31 bits; "a" gives 5381 * 33 + 97 = 177670.
  return hash & 0x7FFFFFFFu;
}

}  // namespace dravik
