// The log-site entries that every component calls.
#include <cstdarg>

#include "DebLog/DebLog.h"
#include "DebLog/DebLogger.h"
#include "platform/debug_output.h"
#include "platform/wide.h"

// The entries below copy this pointer once, so the null test and the call use the same value.
// While it is null, logging does nothing and returns 0.
DebLogger* g_pDebLogger = nullptr;

int DebLogSetContext(DWORD zoneId, DWORD level, DWORD errorCode, LPCWSTR sourceFile, DWORD line) {
  DebLogger* logger = g_pDebLogger;
  if (!logger) return 0;
  logger->SetContext(zoneId, level, errorCode, sourceFile, line);
  return 1;
}

int DebLogPrint(LPCWSTR format, ...) {
  DebLogger* logger = g_pDebLogger;
  if (!logger) return 0;
  WCHAR text[DEBLOG_TEXT_LENGTH + 1];
  text[0] = 0;
  // The code set by DebLogSetContext on this thread. When it is not zero, the format and its
  // arguments are ignored.
  const DWORD errorCode = DebLogger::CurrentContext().errorCode;
  if (errorCode != 0) {
    // The system's message for the code stands in for the format.
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode, 0, text,
                        DEBLOG_TEXT_LENGTH, nullptr)) {
      // A code without a system message still produces a line, with empty text.
      text[0] = 0;
    }
  } else if (format) {
    va_list arguments;
    va_start(arguments, format);
    FormatWideV(text, DEBLOG_TEXT_LENGTH + 1, format, arguments);
    va_end(arguments);
  }
  // Called even for empty text, because WriteMessage also resets the context; otherwise this
  // line's zone and error code would carry over to the next.
  logger->WriteMessage(text);
  return 1;
}

int DebLogRegisterZone(DWORD zoneId, LPCWSTR name, LPCWSTR sourceFile, DWORD line) {
  DebLogger* logger = g_pDebLogger;
  if (!logger) {
    NKDbgPrintfW(u"[%s#%d][%d][%s]Initialize DebLog Failed ! \r\n", sourceFile, static_cast<int>(line),
                 static_cast<int>(zoneId), name);
    return 0;
  }
  return logger->RegisterZone(zoneId, name, sourceFile, line);
}
