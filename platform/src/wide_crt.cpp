// The wide C runtime functions of the device on WCHAR strings.
#include "platform/wide.h"

#include <climits>

namespace {

// Simple lower-case mapping of the letters whose case file names and registry
// keys commonly differ in; every other unit is its own lower case.
char16_t FoldCase(char16_t unit) {
  if (unit < 0x80) return (unit >= u'A' && unit <= u'Z') ? unit + 0x20 : unit;
  // 0xD7 is the multiplication sign, which has no case. 0xC4 becomes 0xE4.
  if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return unit + 0x20;
  if (unit >= 0x100 && unit <= 0x17F) {
    // Without this case the even rule below would turn 0x130 into 0x131, the dotless i.
    if (unit == 0x130) return u'i';
    if (unit == 0x178) return 0xFF;
    // Upper and lower case alternate in this block, but the parity changes: 0x100 pairs with
    // 0x101, while 0x139 pairs with 0x13A. 0x138, 0x149 and 0x17F lie in neither range and stay as
    // they are.
    const bool evenUpper = (unit <= 0x137) || (unit >= 0x14A && unit <= 0x177);
    const bool oddUpper = (unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E);
    if (evenUpper && unit % 2 == 0) return unit + 1;
    if (oddUpper && unit % 2 == 1) return unit + 1;
    return unit;
  }
  if (unit >= 0x391 && unit <= 0x3A9 && unit != 0x3A2) return unit + 0x20;  // Greek
  if (unit >= 0x400 && unit <= 0x40F) return unit + 0x50;                    // Cyrillic Ѐ..Џ
  if (unit >= 0x410 && unit <= 0x42F) return unit + 0x20;                    // Cyrillic А..Я
  return unit;
}

bool IsDelimiter(WCHAR unit, LPCWSTR delimiters) {
  for (LPCWSTR d = delimiters; *d; ++d) {
    if (*d == unit) return true;
  }
  return false;
}

bool IsWhiteSpace(WCHAR unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

}  // namespace

std::size_t wcslen(LPCWSTR text) {
  LPCWSTR end = text;
  while (*end) ++end;
  return static_cast<std::size_t>(end - text);
}

WCHAR* wcscpy(WCHAR* destination, LPCWSTR source) {
  WCHAR* out = destination;
  // The terminator is copied before the test ends the loop, so `destination` needs room for it as
  // well.
  while ((*out++ = *source++) != 0) {
  }
  return destination;
}

// Pads with zeros up to `count`, but a source of `count` units or more leaves no terminator: "abc"
// with a count of 3 stores just the three letters.
WCHAR* wcsncpy(WCHAR* destination, LPCWSTR source, std::size_t count) {
  std::size_t i = 0;
  for (; i < count && source[i]; ++i) destination[i] = source[i];
  for (; i < count; ++i) destination[i] = 0;
  return destination;
}

WCHAR* wcscat(WCHAR* destination, LPCWSTR source) {
  wcscpy(destination + wcslen(destination), source);
  return destination;
}

int wcscmp(LPCWSTR a, LPCWSTR b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  // Also reached at the end of the shorter string: "ab" against "a" gives 0x62 - 0 = 98.
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int wcsncmp(LPCWSTR a, LPCWSTR b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i] || !a[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  return 0;
}

const WCHAR* wcschr(LPCWSTR text, WCHAR unit) {
  for (;; ++text) {
    // Tested before the end check, so a search for 0 finds the terminator.
    if (*text == unit) return text;
    if (!*text) return nullptr;
  }
}

WCHAR* wcschr(WCHAR* text, WCHAR unit) {
  // The cast selects the const overload; without it this function would call itself endlessly.
  return const_cast<WCHAR*>(wcschr(static_cast<LPCWSTR>(text), unit));
}

const WCHAR* wcsrchr(LPCWSTR text, WCHAR unit) {
  LPCWSTR found = nullptr;
  for (;; ++text) {
    if (*text == unit) found = text;
    if (!*text) return found;
  }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR unit) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<LPCWSTR>(text), unit));
}

int _wcsicmp(LPCWSTR a, LPCWSTR b) {
  // The largest count acts as no limit; a difference or the terminator ends the comparison.
  return _wcsnicmp(a, b, static_cast<std::size_t>(-1));
}

int _wcsnicmp(LPCWSTR a, LPCWSTR b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int left = FoldCase(a[i]);
    const int right = FoldCase(b[i]);
    // The order is that of the folded units: "B" against "_" gives 0x62 - 0x5F = 3, although the
    // raw 0x42 is the smaller.
    if (left != right || !left) return left - right;
  }
  return 0;
}

LONG _wtol(LPCWSTR text) {
  while (IsWhiteSpace(*text)) ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = (*text++ == u'-');
  long long value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // The cap is 2147483648, one past INT32_MAX, so "-2147483648" still comes out exactly and the
    // next multiplication by 10 stays far inside long long.
    if (value > static_cast<long long>(INT32_MAX) + 1) {
      value = static_cast<long long>(INT32_MAX) + 1;  // saturated; the rest cannot bring it back
    }
  }
  if (negative) return value > INT32_MAX ? INT32_MIN : static_cast<LONG>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<LONG>(value);
}

// Splits `text` in place by writing terminators into it and keeps its position in `*context`; a
// null `text` continues from there. With the delimiter "," the text ",,a,b" gives "a", then "b",
// then null: runs of delimiters are skipped, so no empty field is returned.
WCHAR* wcstok(WCHAR* text, LPCWSTR delimiters, WCHAR** context) {
  WCHAR* cursor = text ? text : *context;
  if (!cursor) return nullptr;
  while (*cursor && IsDelimiter(*cursor, delimiters)) ++cursor;
  if (!*cursor) {
    *context = cursor;
    return nullptr;
  }
  WCHAR* field = cursor;
  while (*cursor && !IsDelimiter(*cursor, delimiters)) ++cursor;
  if (*cursor) *cursor++ = 0;
  *context = cursor;
  return field;
}
