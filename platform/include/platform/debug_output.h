// The kernel debug output (NKDbgPrintfW) and the system message table (FormatMessageW).
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstdarg>
#include <string_view>

#include "platform/types.h"

// Prints the wide printf-style text to the kernel debug output: UTF-8 on stderr,
// unless the setting VISTOREL_DEBUG_OUTPUT is "0", and to the capture sink when one
// is installed. Each call reaches both whole, never mixed with another thread's.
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

namespace testing {

// Receives the text of each NKDbgPrintfW call, exactly as printed.
using DebugOutputSink = void (*)(void* context, std::u16string_view text);

struct DebugOutputSinkSlot {
  DebugOutputSink sink = nullptr;
  void* context = nullptr;
};

// Installs `slot` as the capture sink (a null sink removes it) and returns the one
// it replaces. The sink runs under the output's lock and must not print itself.
DebugOutputSinkSlot ExchangeDebugOutputSink(DebugOutputSinkSlot slot);

}  // namespace testing
}  // namespace platform

#pragma GCC visibility pop
