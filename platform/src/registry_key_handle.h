// HKEY values: the four predefined roots, and keys opened by this process,
// which live in the kernel handle table so that a stale or foreign HKEY is
// recognised instead of dereferenced.
#pragma once

#include <optional>

#include "platform/registry.h"
#include "registry_key_path.h"

namespace platform {

// The key an HKEY stands for; nothing for a value that is neither a root nor
// an open key.
std::optional<RegistryKeyPath> KeyPathOfHandle(HKEY key);

// A new handle for an opened key.
HKEY OpenKeyHandle(const RegistryKeyPath& key);

// Closes an open key; roots stay open. False when `key` is neither.
bool CloseKeyHandle(HKEY key);

}  // namespace platform
