/*
 * Derives the executable's short names from its module path. ExeNameOf cuts out the bare file
 * name, ExeTitleOf shortens it, and GetExeFileTitle caches the result in the logger, which uses it
 * in its lines, for the log file and for the program's registry key.
 */
#include "DebLog/ExeTitle.h"

#include <cstddef>

#include "DebLog/DebLogger.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/wide.h"

void ExeNameOf(LPCWSTR moduleName, WCHAR* name) {
  name[0] = 0;
  const WCHAR* lastBackslash = wcsrchr(moduleName, u'\\');
  if (!lastBackslash) return;
  const WCHAR* start = lastBackslash + 1;
  // The extension is cut at the last dot of the file name; a dot in a folder
  // name is no extension (Linux executables mostly have none).
  const WCHAR* dot = wcsrchr(start, u'.');
  // Only the last extension goes: "\Windows\photo.v2.exe" gives "photo.v2".
  std::size_t length = dot ? static_cast<std::size_t>(dot - start) : wcslen(start);
  if (length > MAX_PATH - 1) length = MAX_PATH - 1;
  for (std::size_t i = 0; i < length; ++i) name[i] = start[i];
  name[length] = 0;
}

void ExeTitleOf(LPCWSTR moduleName, WCHAR* title) {
  WCHAR name[MAX_PATH];
  ExeNameOf(moduleName, name);
  const std::size_t length = wcslen(name);
  if (length <= EXE_TITLE_LENGTH) {
    wcscpy(title, name);
    return;
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += name[i];
  // The sum helps to tell long names with the same first 6 units apart. It is padded to two
  // digits, so the title has exactly 8 units.
  FormatWide(title, MAX_PATH, u"%.6s%02X", name, sum % 256);
}

LPCWSTR DebLogger::GetExeFileTitle() {
  // Empty means not known yet, so after a failure the next call tries again.
  if (m_ExeTitle[0]) return m_ExeTitle;
  WCHAR moduleName[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, moduleName, MAX_PATH)) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    NKDbgPrintfW(u"[%02d:%02d:%02d][DebLog]Failed to GetModuleFileName in GetExeFileTitle\n", now.wHour,
                 now.wMinute, now.wSecond);
    return m_ExeTitle;
  }
  ExeTitleOf(moduleName, m_ExeTitle);
  return m_ExeTitle;
}
