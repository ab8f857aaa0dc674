/*
 * Creates the logger's registry keys, reads their values back and reports failures to the kernel
 * debug output. CreateGlobalSettings has to succeed first, because the zone functions open the
 * "Zone" key that it makes; ReadGlobalSettings then lays stored values over the caller's struct.
 * For a zone, CreateZoneSettings comes before ReadZoneSettings, which requires the value that the
 * former writes. Defaults go into newly created keys only, so values edited later survive a
 * restart. Nothing is kept in memory between calls, and the functions returning int give 0 for
 * success.
 */
#include "DebLog/DebLogSettings.h"

#include <cstdarg>

#include "DebLog/DebLogger.h"
#include "DebLog/ExeTitle.h"
#include "foundation/ScopedRegistry.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/handles.h"
#include "platform/module.h"
#include "platform/threads.h"
#include "platform/wide.h"

namespace {

// The Receiver temporary lives until the end of the full expression, so it still exists while the
// API stores the handle.
LONG OpenSubkey(HKEY parent, LPCWSTR name, REGSAM access, ScopedRegistryKey* key) {
  return RegOpenKeyExW(parent, name, 0, access, ScopedRegistryKey::Receiver(*key).Get());
}

LONG CreateSubkey(HKEY parent, LPCWSTR name, ScopedRegistryKey* key, DWORD* disposition) {
  return RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         ScopedRegistryKey::Receiver(*key).Get(), disposition);
}

// "SOFTWARE\ZAV\DebLogger\Zone\<name>" in `path` (MAX_PATH units); false when it
// does not fit.
bool ZoneKeyPath(LPCWSTR zoneName, WCHAR* path) {
  // The 1 stands for the joining backslash, and MAX_PATH - 1 leaves room for the terminator. The
  // prefix has 27 units, so a name of 231 units just fits (27 + 1 + 231 = 259) and one of 232 is
  // refused.
  if (wcslen(DEB_ZONE_PATH) + 1 + wcslen(zoneName) > MAX_PATH - 1) return false;
  FormatWide(path, MAX_PATH, u"%s\\%s", DEB_ZONE_PATH, zoneName);
  return true;
}

}  // namespace

int CreateGlobalSettings() {
  PrintRegMessage(u"DEB_ZAV_PATH = %s", DEB_ZAV_PATH);
  ScopedRegistryKey zav;
  if (OpenSubkey(HKEY_LOCAL_MACHINE, DEB_ZAV_PATH, KEY_ALL_ACCESS, &zav) != ERROR_SUCCESS) {
    PrintRegMessage(u"Open registry key %s unsuccessfully, Last Error = 0x%08X", DEB_ZAV_PATH, GetLastError());
    return 1;
  }
  ScopedRegistryKey logger;
  DWORD disposition = 0;
  if (CreateSubkey(zav.Get(), u"DebLogger", &logger, &disposition) != ERROR_SUCCESS) {
    PrintRegMessage(u"Create registry key %s unsuccessfully, Last Error = 0x%08X", u"DebLogger", GetLastError());
    return 1;
  }
  // An existing key is left untouched; a value it lacks simply keeps the default held in
  // DebLogSettings.
  if (disposition != REG_CREATED_NEW_KEY) return 0;

  int result = 0;
  const DebLogSettings defaults;
  const struct {
    LPCWSTR name;
    DWORD value;
  } values[] = {{u"OutputType", defaults.OutputType},
                {u"Severity", defaults.Severity},
                {u"FileMode", defaults.FileMode},
                {u"TimeFormat", defaults.TimeFormat}};
  // One failed value does not stop the loop: the remaining values and the "Zone" subkey are still
  // attempted, and the failure is returned at the end.
  for (const auto& value : values) {
    if (RegSetDword(logger.Get(), value.name, value.value) == 0) {
      PrintRegMessage(u"Succeed to set value of %s in registry key %s\r\n", value.name, u"DebLogger");
    } else {
      PrintRegMessage(u"Set value of %s in registry key %s unsuccessfully, Last Error = 0x%08X", value.name,
                      u"DebLogger", GetLastError());
      result = 1;
    }
  }
  ScopedRegistryKey zone;
  if (CreateSubkey(logger.Get(), u"Zone", &zone, nullptr) != ERROR_SUCCESS) {
    PrintRegMessage(u"Failed to create subkey %s of %s, Last Error = 0x%08X\r\n", u"Zone", u"DebLogger",
                    GetLastError());
    return 1;
  }
  PrintRegMessage(u"Succeed to create subkey %s of %s\r\n", u"Zone", u"DebLogger");
  return result;
}

// Runs once for the global key and again for the program's key, so the later call wins value by
// value. The casts keep the low bits only: a stored 0x10002 for OutputType becomes 2.
void ReadGlobalSettings(LPCWSTR keyPath, DebLogSettings* settings) {
  DWORD value = 0;
  if (RegQueryDword(HKEY_LOCAL_MACHINE, keyPath, u"OutputType", &value) == 0) {
    settings->OutputType = static_cast<WORD>(value);
  }
  if (RegQueryDword(HKEY_LOCAL_MACHINE, keyPath, u"Severity", &value) == 0) {
    settings->Severity = static_cast<WORD>(value);
  }
  if (RegQueryDword(HKEY_LOCAL_MACHINE, keyPath, u"FileMode", &value) == 0) {
    settings->FileMode = static_cast<WORD>(value);
  }
  if (RegQueryDword(HKEY_LOCAL_MACHINE, keyPath, u"TimeFormat", &value) == 0) {
    settings->TimeFormat = static_cast<BYTE>(value);
  }
}

int CreateZoneSettings(LPCWSTR zoneName) {
  ScopedRegistryKey zones;
  if (OpenSubkey(HKEY_LOCAL_MACHINE, DEB_ZONE_PATH, KEY_ALL_ACCESS, &zones) != ERROR_SUCCESS) {
    PrintRegMessage(u"Failed to open registry key %s, Last Error = 0x%08X\r\n", DEB_ZONE_PATH, GetLastError());
    return 1;
  }
  WCHAR path[MAX_PATH];
  // ReadZoneSettings builds the same path, so a name too long to be read back is refused before
  // its key is created.
  if (!ZoneKeyPath(zoneName, path)) {
    SetLastError(ERROR_INVALID_NAME);  // the zone's key path would not fit
    PrintRegMessage(u"Failed to create subkey %s of %s, Last Error = 0x%08X\r\n", zoneName, DEB_ZONE_PATH,
                    GetLastError());
    return 1;
  }
  ScopedRegistryKey zone;
  DWORD disposition = 0;
  if (CreateSubkey(zones.Get(), zoneName, &zone, &disposition) != ERROR_SUCCESS) {
    PrintRegMessage(u"Failed to create subkey %s of %s, Last Error = 0x%08X\r\n", zoneName, DEB_ZONE_PATH,
                    GetLastError());
    return 1;
  }
  // Only a new key gets the value. The 1 leaves bit 1 clear, so the zone's lines start out without
  // a thread id.
  if (disposition == REG_CREATED_NEW_KEY && RegSetDword(zone.Get(), u"OutputEnable", 1) != 0) {
    PrintRegMessage(u"Failed to set value of %s in registry key %s\\%s, Last Error = 0x%08X\r\n", u"OutputEnable",
                    DEB_ZONE_PATH, zoneName, GetLastError());
    return 1;
  }
  return 0;
}

int ReadZoneSettings(LPCWSTR zoneName, DWORD* outputEnable, DWORD* severity) {
  WCHAR key[MAX_PATH];
  const bool fits = ZoneKeyPath(zoneName, key);
  if (!fits || RegQueryDword(HKEY_LOCAL_MACHINE, key, u"OutputEnable", outputEnable) != 0) {
    // When the name did not fit, `key` was never filled, so the message shows the parent path
    // instead.
    PrintRegMessage(u"Read value from registry key %s\\%s with zone name %s unsuccessfully",
                    fits ? key : DEB_ZONE_PATH, u"OutputEnable", zoneName);
    return 1;
  }
  // The result is ignored on purpose: without the value, `severity` keeps what the caller put
  // there.
  RegQueryDword(HKEY_LOCAL_MACHINE, key, u"Severity", severity);
  return 0;
}

// Reads into a local and copies it out only after the type and size checks, so `*value` is
// unchanged on failure. ReadGlobalSettings and ReadZoneSettings rely on this for their defaults.
int RegQueryDword(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, DWORD* value) {
  ScopedRegistryKey key;
  if (OpenSubkey(root, keyPath, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 1;
  DWORD type = REG_NONE;
  DWORD read = 0;
  DWORD size = sizeof read;
  if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof read) {
    return 1;
  }
  *value = read;
  return 0;
}

int RegSetDword(HKEY key, LPCWSTR valueName, DWORD value) {
  return RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                 ERROR_SUCCESS
             ? 0
             : 1;
}

// Needs no DebLogger instance and takes the time straight from the system, so it works before the
// logger's own clock is set.
void PrintRegMessage(LPCWSTR format, ...) {
  WCHAR text[DEBLOG_TEXT_LENGTH + 1];
  va_list arguments;
  va_start(arguments, format);
  FormatWideV(text, DEBLOG_TEXT_LENGTH + 1, format, arguments);
  va_end(arguments);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR moduleName[MAX_PATH];
  // Without a module name the line is still printed, just without the executable's part.
  if (!GetModuleFileNameW(nullptr, moduleName, MAX_PATH)) {
    NKDbgPrintfW(u"[%02d:%02d:%02d][%u]%s\n", now.wHour, now.wMinute, now.wSecond, GetCurrentThreadId(), text);
    return;
  }
  WCHAR name[MAX_PATH];
  ExeNameOf(moduleName, name);
  NKDbgPrintfW(u"[%02d:%02d:%02d][%s.exe][%u]%s\n", now.wHour, now.wMinute, now.wSecond, name,
               GetCurrentThreadId(), text);
}
