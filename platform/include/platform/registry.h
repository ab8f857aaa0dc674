// The registry: the kernel's key and value functions and the shell library's
// DWORD helpers. Keys and values live in one SQLite database below the root
// directory, shared by every process that works on the same root.
//
// Key names are case-insensitive per component and a leading backslash is
// ignored: "Software\ZAV\ZAVAlbum", "\SOFTWARE\zav\zavalbum" and
// "Software\ZAV\ZAVAlbum\" name one key. Value names are case-insensitive; a
// null or empty value name is the key's default value. Values keep the type
// and the bytes they were written with.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstdint>

#include "platform/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined root keys. They are always open; closing one does nothing.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))

// Value types. Any other type number is stored and returned as it was written.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access masks. As on the device, they are accepted and not enforced: every
// open key can be read and written.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyExW options. Every key is kept in the database.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

// RegCreateKeyExW dispositions.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results of the key and value functions are Win32 error codes:
// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or value), ERROR_MORE_DATA
// (the buffer is too small; the size needed is returned), ERROR_INVALID_HANDLE
// (not an open key), ERROR_INVALID_PARAMETER (a missing out pointer, data
// without a buffer, an empty component inside a key path), ERROR_KEY_DELETED
// (an open key that no longer exists, e.g. after the root changed), ERROR_BADDB
// (the database is damaged), or another code when the database cannot be used.
// A failing call also sets the calling thread's last error to its result.

// Opens an existing key below `key` (a root or an open key). A null or empty
// `subKey` opens `key` itself again. `options` and `access` are ignored. On
// failure *result is null.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);

// Opens a key below `key`, creating it and any missing parent first. The
// disposition, when asked for, tells REG_CREATED_NEW_KEY from
// REG_OPENED_EXISTING_KEY; two processes creating one key at once see exactly
// one REG_CREATED_NEW_KEY. The class, options, access and security attributes
// are ignored. On failure *result is null.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, LPVOID securityAttributes, PHKEY result, DWORD* disposition);

// Reads a value. `type` and `data` are optional; `dataSize` holds the buffer's
// size in bytes and receives the value's size. Without a buffer only the type
// and size are returned. A buffer that is too small gives ERROR_MORE_DATA with
// the size needed and is left untouched.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);

// Writes a value of any type and size, replacing an earlier one. Strings are
// stored as the bytes given, terminators included when the caller counts them.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);

LONG RegCloseKey(HKEY key);

// The shell library's DWORD helpers. They return S_OK, E_INVALIDARG (no such
// root or open key, or no place for the data), E_DATATYPE_MISMATCH (the value
// is not a REG_DWORD of exactly 4 bytes), or the key functions' error wrapped
// as a FACILITY_WIN32 HRESULT (0x80070002 for a missing key or value).
constexpr HRESULT E_DATATYPE_MISMATCH = static_cast<HRESULT>(0x8007065Du);

// Reads the REG_DWORD `valueName` of `key`\`subKey` (a null subKey reads
// `key` itself). On failure *data is left as it was.
HRESULT RegistryGetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD* data);

// Writes `data` as a REG_DWORD of 4 bytes, replacing whatever `valueName` held.
// The key is created when missing.
HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data);

// The shell library's registry change notification. A notification watches one
// value of `key`\`subKey` (the key need not exist yet) and calls `callback` with the
// value's new data each time any process on the root writes or deletes it, on a
// notification thread of the platform, within 100 ms of the write. Every write is
// reported once (a delete reports no data and size 0). User data is handed back as
// given; it is pointer-sized so that it can carry a pointer on this machine.
struct HREGNOTIFY__;
using HREGNOTIFY = HREGNOTIFY__*;
using REGISTRYNOTIFYCALLBACK = void (*)(HREGNOTIFY notification, std::uintptr_t userData, const BYTE* data,
                                        DWORD dataSize);
// A condition that filters the reports; no condition (null) reports every change,
// the only form this platform accepts.
struct NOTIFICATIONCONDITION;

// S_OK with *notification set, or E_INVALIDARG (no callback, no out pointer, an
// unknown root key, a condition given) or E_OUTOFMEMORY with *notification null.
HRESULT RegistryNotifyCallback(HKEY key, LPCWSTR subKey, LPCWSTR valueName, REGISTRYNOTIFYCALLBACK callback,
                               std::uintptr_t userData, NOTIFICATIONCONDITION* condition,
                               HREGNOTIFY* notification);
// Ends a notification. Once it has returned, no callback of that notification runs
// or is still running, unless it is called from that very callback, which then only
// finishes. S_OK, or E_INVALIDARG for a null or unknown handle.
HRESULT RegistryCloseNotification(HREGNOTIFY notification);
#pragma GCC visibility pop
