// The debug logger: one per process. Each line is written in a numbered zone to the
// kernel debug output and, when the settings ask for it, to the end of a UTF-16 log
// file "\DebLogger\<title>.log".
#pragma once

#include "DebLog/DebLog.h"
#include "DebLog/DebLogSettings.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/critical_section.h"
#include "platform/types.h"

constexpr DWORD MAX_ZONE_ID = 128;
constexpr int DEBLOG_ZONE_NAME_LENGTH = 32;   // units, terminator included
constexpr int DEBLOG_ZONE_SHORT_LENGTH = 9;   // the first 8 units of the name
constexpr int DEBLOG_TEXT_LENGTH = 1024;      // a message text or a file line, in units

enum DebLogLevel : DWORD {
  DEBLOG_LEVEL_R = 0,
  DEBLOG_LEVEL_I = 1,
  DEBLOG_LEVEL_W = 2,
  DEBLOG_LEVEL_E = 3,
  DEBLOG_LEVEL_F = 4,
};

struct DebLogZone {
  DWORD OutputEnable = 1;  // bit 1 adds the writing thread's id to the zone's lines
  WORD Severity = 0;
  WCHAR Name[DEBLOG_ZONE_NAME_LENGTH] = {};
  WCHAR ShortName[DEBLOG_ZONE_SHORT_LENGTH] = {};
};

// What the next line of a thread is about: set by DebLogSetContext, used and reset
// by the DebLogPrint that follows it on the same thread.
struct DebLogContext {
  DWORD zoneId = 0;
  DWORD level = 0;
  DWORD errorCode = 0;
  LPCWSTR sourceFile = nullptr;  // the part after the last backslash of the caller's name
  DWORD line = 0;
};

class DebLogger {
 public:
  // The process's logger, set up on first use; null when its set-up failed.
  static DebLogger* GetInstance();

  DebLogger();
  ~DebLogger();
  DebLogger(const DebLogger&) = delete;
  DebLogger& operator=(const DebLogger&) = delete;

  // Set-up: registry settings, log file and header, own zones, clock. 1 on success.
  int Init();

  // Records the calling thread's context for its next line. Takes no lock, so a
  // site whose arguments throw cannot leave the logger locked.
  void SetContext(DWORD zoneId, DWORD level, DWORD errorCode, LPCWSTR sourceFile, DWORD line);
  // The calling thread's current context.
  static const DebLogContext& CurrentContext();
  // Writes `text` as one line of the calling thread's context and resets the context.
  void WriteMessage(LPCWSTR text);
  // Registers a zone under its name; 1 on success, else 0 after a message.
  int RegisterZone(DWORD zoneId, LPCWSTR name, LPCWSTR sourceFile, DWORD line);

  // The executable's title, at most 8 units, cached; never null, possibly empty.
  LPCWSTR GetExeFileTitle();
  // The executable's file version; 1 when known.
  int GetExeVersionInfo(WORD* major, WORD* minor, WORD* build, WORD* revision);
  // Writes the header line to the log file; 0 when no file is open.
  int WriteExeInfo();
  // Opens the log file at `path` for appending; 0 on success, 1 on failure.
  int OpenLogFile(LPCWSTR path);

  // Anchors the time-of-day clock to the local time, and reads it.
  void InitTimeOffset();
  void GetTimeOfDay(SYSTEMTIME* time) const;

  // Prints one of the logger's own messages to the kernel debug output.
  void PrintInternal(LPCWSTR format, ...);

  const DebLogSettings& Settings() const { return m_Settings; }
  const DebLogZone* Zone(DWORD zoneId) const {
    return zoneId < MAX_ZONE_ID ? &m_Zones[zoneId] : nullptr;
  }

 private:
  friend class DebLoggerInstance;

  static DebLogger& Storage();

  ScopedFileHandle m_hLogFile;
  DebLogSettings m_Settings;
  CRITICAL_SECTION m_Lock;
  DebLogZone m_Zones[MAX_ZONE_ID];
  DWORD m_Initialized;
  DWORD m_TickOffset;
  WCHAR m_ExeTitle[MAX_PATH];
};

// The process's logger, set once when the library loads; null when the set-up failed.
extern DebLogger* g_pDebLogger;
