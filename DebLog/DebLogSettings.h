// The debug log's registry settings under HKEY_LOCAL_MACHINE "SOFTWARE\ZAV\DebLogger":
// the global key, the per-program key named by the executable's title, and one
// key per zone below "Zone". All values are REG_DWORD of 4 bytes.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

// The key that must exist; the logger never creates it.
inline constexpr LPCWSTR DEB_ZAV_PATH = u"SOFTWARE\\ZAV\\";
inline constexpr LPCWSTR DEB_LOGGER_PATH = u"SOFTWARE\\ZAV\\DebLogger";
inline constexpr LPCWSTR DEB_ZONE_PATH = u"SOFTWARE\\ZAV\\DebLogger\\Zone";

struct DebLogSettings {
  WORD FileMode = 0;    // 0: the log file is deleted at every start; else appended to
  WORD Severity = 3;    // kept; nothing filters by it
  WORD OutputType = 1;  // bit 0: kernel debug output; bit 1: log file
  WORD TimeFormat = 0;  // kept (low byte of the value); nothing depends on it
};

enum : WORD {
  DEBLOG_OUTPUT_DEBUGGER = 1,
  DEBLOG_OUTPUT_FILE = 2,
};

// Makes sure "SOFTWARE\ZAV\DebLogger" exists; a newly created key receives the four
// defaults and its subkey "Zone". 0 on success.
int CreateGlobalSettings();
// Overwrites each setting whose value `keyPath` holds; the others stay.
void ReadGlobalSettings(LPCWSTR keyPath, DebLogSettings* settings);
// Makes sure the zone's key exists; a new one receives OutputEnable 1. 0 on success.
int CreateZoneSettings(LPCWSTR zoneName);
// Reads the zone's OutputEnable (required) and Severity (kept as passed when
// missing). 0 on success.
int ReadZoneSettings(LPCWSTR zoneName, DWORD* outputEnable, DWORD* severity);

// 0 when `keyPath` below `root` holds `valueName` as a DWORD of 4 bytes, else 1.
int RegQueryDword(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, DWORD* value);
// Writes a REG_DWORD of 4 bytes; 0 on success, 1 on failure.
int RegSetDword(HKEY key, LPCWSTR valueName, DWORD value);

// Prints one of the settings' messages straight to the kernel debug output, behind
// the local time, the executable's name and the thread id.
void PrintRegMessage(LPCWSTR format, ...);
