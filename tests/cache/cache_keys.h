// The keys and contents the cache's tests and the separately started cache users
// store: a picture path and time per number, and bytes that tell a key and a
// generation apart. Free of the test framework, for cache_user as well.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

namespace cache_keys {

inline std::u16string PathFor(unsigned number) {
  const std::string digits = std::to_string(number);
  return u"\\My Pictures\\photo" + std::u16string(digits.begin(), digits.end()) + u".jpg";
}

inline FILETIME TimeFor(unsigned number) { return FILETIME{0x10000000u + number, 0x01D90000u}; }

// `size` bytes that tell their key and generation apart from any other's.
inline std::vector<BYTE> Pattern(unsigned key, unsigned generation, DWORD size) {
  std::vector<BYTE> bytes(size);
  unsigned state = key * 0x9E3779B1u ^ generation * 0x85EBCA77u ^ size;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<BYTE>(state >> 24);
  }
  // Key and generation stand at the front for the checks that need them back.
  for (std::size_t i = 0; i < 8 && i < bytes.size(); ++i) {
    bytes[i] = static_cast<BYTE>((i < 4 ? key : generation) >> (8 * (i % 4)));
  }
  return bytes;
}

}  // namespace cache_keys
