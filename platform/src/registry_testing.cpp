/*
 * Reports a registry value's sequence number to tests by resolving the open key handle to its path
 * and asking the store for the value under that path.
 */
#include "platform/registry_testing.h"

#include <optional>

#include "platform/handles.h"
#include "registry_key_handle.h"
#include "registry_store.h"

namespace platform::testing {

LONG RegistryValueSequence(HKEY key, LPCWSTR subKey, LPCWSTR valueName, std::uint64_t* sequence) {
  std::optional<RegistryKeyPath> path = KeyPathOfHandle(key);
  if (!path) return ERROR_INVALID_HANDLE;
  if (subKey && !path->Append(subKey)) return ERROR_INVALID_PARAMETER;
  // A null value name is looked up as the empty name.
  return RegistryStore::Instance().ValueSequence(*path, valueName ? valueName : u"", sequence);
}

}  // namespace platform::testing
