// UTF-16 text helpers: the wide C runtime functions of the device for WCHAR
// strings, a wide printf formatter, and UTF-8 conversion for the Linux edges.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"

// Wide C runtime functions on WCHAR (char16_t) strings. They overload the C
// library's wchar_t versions and behave like them.
std::size_t wcslen(LPCWSTR text);
WCHAR* wcscpy(WCHAR* destination, LPCWSTR source);
// Copies at most `count` units; pads with zeros and leaves the result unterminated
// when the source holds `count` units or more, as the C function does.
WCHAR* wcsncpy(WCHAR* destination, LPCWSTR source, std::size_t count);
WCHAR* wcscat(WCHAR* destination, LPCWSTR source);
int wcscmp(LPCWSTR a, LPCWSTR b);
int wcsncmp(LPCWSTR a, LPCWSTR b, std::size_t count);
const WCHAR* wcschr(LPCWSTR text, WCHAR unit);
WCHAR* wcschr(WCHAR* text, WCHAR unit);
const WCHAR* wcsrchr(LPCWSTR text, WCHAR unit);
WCHAR* wcsrchr(WCHAR* text, WCHAR unit);

// Case-insensitive comparisons: both sides are folded to lower case unit by unit
// (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters) and compared as
// unsigned units; the result has the sign of the first difference.
int _wcsicmp(LPCWSTR a, LPCWSTR b);
int _wcsnicmp(LPCWSTR a, LPCWSTR b, std::size_t count);

// Reads a decimal number: leading white space, an optional sign, then digits up
// to the first unit that is not one. 0 when there is no digit; a value outside
// the 32-bit range gives LONG's limit on that side.
LONG _wtol(LPCWSTR text);

// Splits `text` in place at any unit of `delimiters`, like the C wcstok: leading
// delimiters are skipped and a run of delimiters counts as one, so empty fields
// never appear. The first call passes the text, later calls pass null and the
// same `context`. Returns the next field, or null when none is left.
WCHAR* wcstok(WCHAR* text, LPCWSTR delimiters, WCHAR** context);

// Wide printf into a buffer of `capacity` units. Conversions: %s (a wide string,
// null prints "(null)"), %c (one UTF-16 unit), %d %i %u %x %X, %%; flags '-',
// '0', '+', ' ', '#'; a width and a precision (%08X, %02d, %.3s). Length
// modifiers: 'h'; 'l' is 32 bits as on the device (LONG, DWORD); 'll' and 'I64'
// are 64 bits; 'z' is size_t. Any other conversion is copied as it stands and
// takes no argument.
// The result is always terminated (when capacity > 0). Text that does not fit is
// cut after capacity - 1 units; the return value is the number of units written
// without the terminator, so a cut result returns capacity - 1.
int FormatWide(WCHAR* buffer, std::size_t capacity, LPCWSTR format, ...);
int FormatWideV(WCHAR* buffer, std::size_t capacity, LPCWSTR format, va_list args);

namespace platform {

// Conversions between UTF-16 and UTF-8 into the caller's memory. An unpaired
// surrogate, and each maximal ill-formed subsequence of the UTF-8 input, becomes
// U+FFFD. `out` has room for the most the text can give: kMaxUtf8BytesPerUtf16Unit
// bytes a UTF-16 unit, one UTF-16 unit a UTF-8 byte. Each returns how many it wrote.
inline constexpr std::size_t kMaxUtf8BytesPerUtf16Unit = 3;
std::size_t Utf16ToUtf8(std::u16string_view text, char* out);
std::size_t Utf8ToUtf16(std::string_view text, char16_t* out);

// The functions below hand over standard strings allocated by this library. They
// are for the hosts and the tests: the service must not call them, since its own
// operator delete (libvistorel.so carries a C++ runtime of its own) cannot release
// those blocks. The service formats into buffers with FormatWide and converts text
// with the forms above.

// The same formatter, giving the whole text however long it is.
std::u16string FormatWideString(LPCWSTR format, ...);
std::u16string FormatWideStringV(LPCWSTR format, va_list args);

// The conversions above, giving the whole text.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace platform

#pragma GCC visibility pop
