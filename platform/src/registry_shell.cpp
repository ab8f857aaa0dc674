// The shell library's DWORD helpers over the kernel's registry functions.
#include <cstring>

#include "platform/registry.h"

namespace {

HRESULT HresultFromWin32(LONG error) {
  if (error == ERROR_SUCCESS) return S_OK;
  return static_cast<HRESULT>((static_cast<DWORD>(error) & 0xFFFFu) | 0x80070000u);
}

// A bad root or open key is E_INVALIDARG, as for the device's helpers; any
// other failure of the key functions is passed on wrapped.
HRESULT HresultFromKeyError(LONG error) {
  return error == ERROR_INVALID_HANDLE ? E_INVALIDARG : HresultFromWin32(error);
}

}  // namespace

HRESULT RegistryGetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD* data) {
  if (!data) return E_INVALIDARG;
  HKEY opened = nullptr;
  LONG error = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened);
  if (error != ERROR_SUCCESS) return HresultFromKeyError(error);

  DWORD type = REG_NONE;
  BYTE bytes[sizeof(DWORD)] = {};
  DWORD size = sizeof(bytes);
  error = RegQueryValueExW(opened, valueName, nullptr, &type, bytes, &size);
  RegCloseKey(opened);
  if (error == ERROR_MORE_DATA) return E_DATATYPE_MISMATCH;
  if (error != ERROR_SUCCESS) return HresultFromWin32(error);
  if (type != REG_DWORD || size != sizeof(DWORD)) return E_DATATYPE_MISMATCH;
  std::memcpy(data, bytes, sizeof(DWORD));
  return S_OK;
}

HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data) {
  HKEY opened = nullptr;
  LONG error = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                               nullptr, &opened, nullptr);
  if (error != ERROR_SUCCESS) return HresultFromKeyError(error);
  error = RegSetValueExW(opened, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                         sizeof(data));
  RegCloseKey(opened);
  return HresultFromWin32(error);
}
