// The kernel's registry functions over the store.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/handles.h"
#include "platform/registry.h"
#include "registry_key_handle.h"
#include "registry_store.h"

namespace {

using platform::RegistryKeyPath;
using platform::RegistryStore;

// Registry functions return their error and also leave it as the last error.
LONG Result(LONG error) {
  // Success leaves the thread's last error as it was.
  if (error != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(error));
  return error;
}

// A null name becomes the empty name, so both reach the store as the same value.
std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : u""; }

// The key named by `subKey` below `key`, and the depth of `key` in it:
// ERROR_INVALID_HANDLE for a bad handle, ERROR_INVALID_PARAMETER for a
// malformed path.
LONG ResolveSubKey(HKEY key, LPCWSTR subKey, std::optional<RegistryKeyPath>* resolved,
                   std::size_t* openDepth) {
  *resolved = platform::KeyPathOfHandle(key);
  // The optional stays empty on this path, so callers must check the error before they dereference
  // it.
  if (!*resolved) return ERROR_INVALID_HANDLE;
  *openDepth = (*resolved)->Depth();
  // The depth was read before this append, so it counts only the part of the path that came from
  // the handle.
  if (!(*resolved)->Append(subKey)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  // Checked first because the output is cleared next; from then on a failed call leaves the caller
  // a null key.
  if (!result) return Result(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::optional<RegistryKeyPath> path;
  std::size_t openDepth = 0;
  LONG error = ResolveSubKey(key, subKey, &path, &openDepth);
  // Runs only after the path has resolved. The store receives the full path together with the
  // depth at which the open key ends.
  if (error == ERROR_SUCCESS) error = RegistryStore::Instance().FindKey(*path, openDepth);
  if (error != ERROR_SUCCESS) return Result(error);
  *result = platform::OpenKeyHandle(*path);
  return ERROR_SUCCESS;
}

// Follows the same steps as RegOpenKeyExW, but asks the store to create the key and to tell
// whether it was new.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPVOID, PHKEY result,
                     DWORD* disposition) {
  if (!result) return Result(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::optional<RegistryKeyPath> path;
  std::size_t openDepth = 0;
  LONG error = ResolveSubKey(key, subKey, &path, &openDepth);
  bool created = false;
  if (error == ERROR_SUCCESS)
    error = RegistryStore::Instance().CreateKey(*path, openDepth, &created);
  if (error != ERROR_SUCCESS) return Result(error);
  *result = platform::OpenKeyHandle(*path);
  // Written only on success, so after an error the caller's disposition keeps its earlier value.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  // A buffer without a size gives no bound for the copy. Both pointers may be null, and the store
  // then gets the query without a buffer.
  if (data && !dataSize) return Result(ERROR_INVALID_PARAMETER);
  std::optional<RegistryKeyPath> path = platform::KeyPathOfHandle(key);
  if (!path) return Result(ERROR_INVALID_HANDLE);
  return Result(
      RegistryStore::Instance().QueryValue(*path, ValueName(valueName), type, data, dataSize));
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD dataSize) {
  // Null data is accepted with size 0, which lets a caller set an empty value; null with any other
  // size would have the store read from nowhere.
  if (!data && dataSize != 0) return Result(ERROR_INVALID_PARAMETER);
  std::optional<RegistryKeyPath> path = platform::KeyPathOfHandle(key);
  if (!path) return Result(ERROR_INVALID_HANDLE);
  return Result(
      RegistryStore::Instance().SetValue(*path, ValueName(valueName), type, data, dataSize));
}

// The handle is resolved before the store is called, so a bad handle gives ERROR_INVALID_HANDLE
// whatever the value name.
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  std::optional<RegistryKeyPath> path = platform::KeyPathOfHandle(key);
  if (!path) return Result(ERROR_INVALID_HANDLE);
  return Result(RegistryStore::Instance().DeleteValue(*path, ValueName(valueName)));
}

LONG RegCloseKey(HKEY key) {
  // A key handle that cannot be closed is reported both as the return value and as the last error.
  return Result(platform::CloseKeyHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}
