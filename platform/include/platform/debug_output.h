// The kernel debug output (NKDbgPrintfW) and the system message table (FormatMessageW).
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstdarg>
#include <string_view>

#include "platform/types.h"

// Prints the wide printf-style text to the kernel debug output: UTF-8 on stderr,
// unless the setting VISTOREL_DEBUG_OUTPUT is "0", and to every debug-output
// observer. Each call reaches each of them whole, never mixed with another thread's.
void NKDbgPrintfW(LPCWSTR format, ...);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200u;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000u;
// FormatMessageW's last error when the system has no message for the code.
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Copies the system message for `messageId` (the Win32 text, ending with "\r\n") into
// `buffer` of `size` units, terminated. Only FORMAT_MESSAGE_FROM_SYSTEM is served;
// `source`, the language and `arguments` are not used (the messages have no inserts).
// Returns the units written without the terminator; 0 when there is no message
// (ERROR_MR_MID_NOT_FOUND), the buffer is too small (ERROR_INSUFFICIENT_BUFFER) or
// the flags ask for something else (ERROR_INVALID_PARAMETER).
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                     LPWSTR buffer, DWORD size, va_list* arguments);

namespace platform {

// Overrides the VISTOREL_DEBUG_OUTPUT setting: whether the output goes to stderr.
void SetDebugOutputToStderr(bool enabled);

// Receives the text of each NKDbgPrintfW call, exactly as printed, on the thread
// that prints it. It runs under the output's lock, one call at a time: it must not
// print, nor add or remove an observer.
class DebugOutputObserver {
 public:
  virtual void OnDebugOutput(std::u16string_view text) = 0;

 protected:
  ~DebugOutputObserver() = default;
};

// Adds `observer` to the ones that receive every later NKDbgPrintfW call, after those
// already there. One already added is not added twice; null does nothing.
void AddDebugOutputObserver(DebugOutputObserver* observer);
// Takes `observer` off the list; one that is not on it changes nothing. Once this
// returns, the observer receives no more text and is not running.
void RemoveDebugOutputObserver(DebugOutputObserver* observer);

}  // namespace platform

#pragma GCC visibility pop
