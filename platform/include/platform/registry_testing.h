// Testing hook of the registry: the change sequence of a value, which the registry's
// watchers poll.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstdint>

#include "platform/registry.h"
#include "platform/types.h"

namespace platform::testing {

// The change sequence of `valueName` of `key`\`subKey` (a root key and a path below
// it): a number that grows with every write of the value by any process on the root,
// 0 while the value or its key does not exist. ERROR_SUCCESS, or the registry's error.
LONG RegistryValueSequence(HKEY key, LPCWSTR subKey, LPCWSTR valueName, std::uint64_t* sequence);

}  // namespace platform::testing

#pragma GCC visibility pop
