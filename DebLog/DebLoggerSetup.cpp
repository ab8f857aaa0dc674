// The logger's set-up: registry settings, the log file with its header, the
// logger's own zones and its own messages.
#include <cstdarg>

#include "DebLog/DebLogger.h"
#include "foundation/CountedAllocation.h"
#include "foundation/ScopedCriticalSection.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/threads.h"
#include "platform/wide.h"

namespace {

// Ends in a backslash because Init appends the title directly: "photo" gives
// "\DebLogger\photo.log".
constexpr LPCWSTR kLogFolder = u"\\DebLogger\\";
constexpr LPCWSTR kLoggerSource = u"..\\DebLog\\DebLogger";
constexpr int kHeaderLength = 512;

struct OwnZone {
  DWORD id;
  LPCWSTR name;
  DWORD line;
};
// The ids must be distinct and below MAX_ZONE_ID, as RegisterZone refuses others and Init then
// fails. The line numbers appear only in its messages.
constexpr OwnZone kOwnZones[] = {{1, u"DebLog", 663}, {2, u"Win32", 671}, {65, u"DefaultZone", 679}};

}  // namespace

// Holds the lock throughout; RegisterZone enters it again, which a critical section allows on the
// same thread. Settings are read first because OutputType and FileMode govern the file and
// Severity the zones.
int DebLogger::Init() {
  ScopedCriticalSection lock(m_Lock);
  if (CreateGlobalSettings() != 0) {
    PrintInternal(u"Create global setting in registry unsuccessfully");
    return 0;
  }
  ReadGlobalSettings(DEB_LOGGER_PATH, &m_Settings);
  WCHAR programKey[MAX_PATH];
  FormatWide(programKey, MAX_PATH, u"%s\\%s", DEB_LOGGER_PATH, GetExeFileTitle());
  // The program's own key overrides the global one: with OutputType 1 globally and 3 here, this
  // program also logs to the file. If the key is missing, nothing changes.
  ReadGlobalSettings(programKey, &m_Settings);

  if (m_Settings.OutputType & DEBLOG_OUTPUT_FILE) {
    WCHAR path[MAX_PATH];
    FormatWide(path, MAX_PATH, u"%s%s.log", kLogFolder, GetExeFileTitle());
    // The folder is created only when absent, since CreateDirectoryW fails on an existing one.
    if (GetFileAttributesW(kLogFolder) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(kLogFolder, nullptr)) {
      PrintInternal(u"Create the log foder %s unsuccessfully\n", kLogFolder);
      return 0;
    }
    if (OpenLogFile(path) != 0) {
      PrintInternal(u"Create the log file %s unsuccessfully\n", path);
      return 0;
    }
    WriteExeInfo();
  }

  for (const OwnZone& zone : kOwnZones) {
    if (!RegisterZone(zone.id, zone.name, kLoggerSource, zone.line)) {
      PrintInternal(u"Create zone setting for %s unsuccessfully\n", zone.name);
      return 0;
    }
  }

  // Until this call the offset is 0, so messages from PrintInternal during set-up show the bare
  // tick count as their time.
  InitTimeOffset();
  m_Initialized = 1;
  return 1;
}

int DebLogger::OpenLogFile(LPCWSTR path) {
  // Closes a file that is already open first; its handle does not share deletion and would block
  // the delete below.
  m_hLogFile.Reset();
  // The result is not checked. A missing file is fine, and if another handle blocks the delete,
  // OPEN_ALWAYS opens the old file and lines are appended.
  if (m_Settings.FileMode == 0) DeleteFileW(path);
  m_hLogFile.Reset(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!m_hLogFile.IsValid()) {
    PrintInternal(u"Failed to create log file %s\n", path);
    return 1;
  }
  // Only an empty file gets the byte order mark; when appending, a second one would land in the
  // middle of the text.
  if (GetFileSize(m_hLogFile.Get(), nullptr) == 0) {
    static constexpr BYTE kByteOrderMark[] = {0xFF, 0xFE};
    DWORD written = 0;
    WriteFile(m_hLogFile.Get(), kByteOrderMark, sizeof kByteOrderMark, &written, nullptr);
  }
  SetFilePointer(m_hLogFile.Get(), 0, nullptr, FILE_END);
  return 0;
}

int DebLogger::WriteExeInfo() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  LPCWSTR title = GetExeFileTitle();
  if (!m_hLogFile.IsValid()) {
    NKDbgPrintfW(u"[%02d:%02d:%02d][%s.exe][DebLog]File handle is invalid in WriteExeInfo\n", now.wHour,
                 now.wMinute, now.wSecond, title);
    return 0;
  }
  // Ample room: with a title of 8 units and four version numbers of 5 digits the header takes 61
  // units.
  WCHAR header[kHeaderLength];
  WORD major = 0, minor = 0, build = 0, revision = 0;
  int length = 0;
  if (GetExeVersionInfo(&major, &minor, &build, &revision)) {
    length = FormatWide(header, kHeaderLength, u"[%02d:%02d:%02d][%s.exe][Version : %d.%d.%d.%d]\r\n", now.wHour,
                        now.wMinute, now.wSecond, title, major, minor, build, revision);
  } else {
    length = FormatWide(header, kHeaderLength, u"[%02d:%02d:%02d][%s.exe]\r\n", now.wHour, now.wMinute,
                        now.wSecond, title);
  }
  DWORD written = 0;
  // Writes `length` units without the terminator, so the next line follows directly.
  WriteFile(m_hLogFile.Get(), header, static_cast<DWORD>(length) * sizeof(WCHAR), &written, nullptr);
  NKDbgPrintfW(u"%s", header);
  return 1;
}

// The four outputs are written only on success. Each return after the allocation succeeds frees
// the block first.
int DebLogger::GetExeVersionInfo(WORD* major, WORD* minor, WORD* build, WORD* revision) {
  SYSTEMTIME now{};
  WCHAR moduleName[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, moduleName, MAX_PATH)) {
    GetLocalTime(&now);
    NKDbgPrintfW(u"[%02d:%02d:%02d][DebLog]Failed to GetModuleFileName in GetExeVersionInfo\n", now.wHour,
                 now.wMinute, now.wSecond);
    return 0;
  }
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(moduleName, &handle);
  // An executable without version information ends here without a message, and WriteExeInfo writes
  // the shorter header.
  if (size == 0) return 0;
  void* block = CountedAlloc(size);
  if (!block) return 0;
  if (!GetFileVersionInfoW(moduleName, handle, size, block)) {
    CountedFree(block);
    GetLocalTime(&now);
    NKDbgPrintfW(u"[%02d:%02d:%02d][DebLog]Failed to GetFileVersionInfo from %s\n", now.wHour, now.wMinute,
                 now.wSecond, moduleName);
    return 0;
  }
  LPVOID value = nullptr;
  UINT valueLength = 0;
  if (!VerQueryValueW(block, u"\\", &value, &valueLength) || valueLength < sizeof(VS_FIXEDFILEINFO)) {
    CountedFree(block);
    GetLocalTime(&now);
    NKDbgPrintfW(u"[%02d:%02d:%02d][DebLog]Failed to VerQueryValue from %s\n", now.wHour, now.wMinute,
                 now.wSecond, moduleName);
    return 0;
  }
  // `fixed` points into `block`, so the words are copied out before it is freed. Each DWORD holds
  // two numbers, high word first: 0x00010002 and 0x00030004 give 1.2.3.4.
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  *major = static_cast<WORD>(fixed->dwFileVersionMS >> 16);
  *minor = static_cast<WORD>(fixed->dwFileVersionMS & 0xFFFF);
  *build = static_cast<WORD>(fixed->dwFileVersionLS >> 16);
  *revision = static_cast<WORD>(fixed->dwFileVersionLS & 0xFFFF);
  CountedFree(block);
  return 1;
}

void DebLogger::PrintInternal(LPCWSTR format, ...) {
  WCHAR text[DEBLOG_TEXT_LENGTH + 1];
  va_list arguments;
  va_start(arguments, format);
  FormatWideV(text, DEBLOG_TEXT_LENGTH + 1, format, arguments);
  va_end(arguments);
  SYSTEMTIME time{};
  // Uses the logger's tick-based clock, unlike PrintRegMessage, and so can show milliseconds.
  GetTimeOfDay(&time);
  NKDbgPrintfW(u"[%02d:%02d:%02d:%03d][%s.exe][%u]%s\n", time.wHour, time.wMinute, time.wSecond,
               time.wMilliseconds, GetExeFileTitle(), GetCurrentThreadId(), text);
}
