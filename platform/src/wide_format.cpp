// The wide printf formatter of the service's messages and file names.
#include <cstdint>

#include "platform/wide.h"

namespace {

// Receives the formatted units; a bounded sink drops what does not fit.
class WideSink {
 public:
  // Repeat and Write both go through Put, so the capacity check in BufferSink holds for padding
  // and text alike.
  virtual ~WideSink() = default;
  virtual void Put(char16_t unit) = 0;
  // A count of zero or less puts nothing, so callers can pass a computed padding without testing
  // it.
  void Repeat(char16_t unit, int count) {
    for (int i = 0; i < count; ++i) Put(unit);
  }
  void Write(const char16_t* text, int length) {
    for (int i = 0; i < length; ++i) Put(text[i]);
  }
};

class BufferSink final : public WideSink {
 public:
  // The capacity must be at least 1, as one unit is set aside for the terminator and 0 would wrap
  // around; FormatWideV returns early for 0.
  BufferSink(WCHAR* buffer, std::size_t capacity) : m_buffer(buffer), m_room(capacity - 1) {}
  void Put(char16_t unit) override {
    if (m_written < m_room) m_buffer[m_written++] = unit;
  }
  // m_written never exceeds capacity - 1, so the terminator fits even after truncation. The result
  // counts the units stored, without the terminator, and not the length the full text would have
  // had.
  int Finish() {
    m_buffer[m_written] = 0;
    return static_cast<int>(m_written);
  }

 private:
  WCHAR* m_buffer;
  std::size_t m_room;
  std::size_t m_written = 0;
};

class StringSink final : public WideSink {
 public:
  void Put(char16_t unit) override { text.push_back(unit); }
  std::u16string text;
};

enum class Length { kDefault, kChar, kShort, kLong, kLongLong, kSize };

// The flags, width, precision and length modifier of one %-conversion.
struct Conversion {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;  // -1: none given
  Length length = Length::kDefault;
};

// Advances the caller's cursor past the digits and returns 0 when there are none, so "%.d" means
// precision 0.
int ReadNumber(LPCWSTR& cursor) {
  int value = 0;
  for (; *cursor >= u'0' && *cursor <= u'9'; ++cursor) {
    // The test comes before the multiplication, so the value stays at or below 999999; further
    // digits are consumed but ignored.
    if (value < 100000) value = value * 10 + (*cursor - u'0');  // keeps absurd widths bounded
  }
  return value;
}

void WriteInteger(WideSink& sink, const Conversion& conversion, std::uint64_t magnitude, bool negative,
                  bool isSigned, unsigned base, bool upper) {
  const char16_t* digitSet = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  // A 64-bit value needs at most 20 digits in base 10 and 16 in base 16.
  char16_t digits[24];
  int count = 0;
  // Digits are stored lowest first and written in reverse below. Zero yields none here: the
  // default minimum of one digit then supplies its "0", while "%.0d" prints nothing for it.
  for (std::uint64_t rest = magnitude; rest != 0; rest /= base) digits[count++] = digitSet[rest % base];
  const int minimumDigits = conversion.precision < 0 ? 1 : conversion.precision;
  const int zeroDigits = minimumDigits > count ? minimumDigits - count : 0;

  char16_t prefix[2];
  int prefixLength = 0;
  if (isSigned) {
    if (negative) prefix[prefixLength++] = u'-';
    else if (conversion.plus) prefix[prefixLength++] = u'+';
    else if (conversion.space) prefix[prefixLength++] = u' ';
  } else if (conversion.alternate && base == 16 && magnitude != 0) {
    prefix[prefixLength++] = u'0';
    prefix[prefixLength++] = upper ? u'X' : u'x';
  }

  const int body = prefixLength + zeroDigits + count;
  const int padding = conversion.width > body ? conversion.width - body : 0;
  // Left alignment or an explicit precision cancels the zero flag: 5 under "%08.3d" becomes five
  // spaces and "005".
  const bool padWithZeros = conversion.zero && !conversion.left && conversion.precision < 0;
  if (!conversion.left && !padWithZeros) sink.Repeat(u' ', padding);
  // The prefix goes after padding spaces but before padding zeros: -42 under "%05d" has a body of
  // 3 and a padding of 2, giving "-0042".
  sink.Write(prefix, prefixLength);
  if (padWithZeros) sink.Repeat(u'0', padding);
  sink.Repeat(u'0', zeroDigits);
  for (int i = count - 1; i >= 0; --i) sink.Put(digits[i]);
  if (conversion.left) sink.Repeat(u' ', padding);
}

void WritePadded(WideSink& sink, const Conversion& conversion, const char16_t* text, int length) {
  const int padding = conversion.width > length ? conversion.width - length : 0;
  if (!conversion.left) sink.Repeat(u' ', padding);
  sink.Write(text, length);
  if (conversion.left) sink.Repeat(u' ', padding);
}

std::int64_t SignedArgument(Length length, va_list& args) {
  switch (length) {
    // Variadic arguments narrower than int arrive promoted, so an int is fetched and then cut
    // down: 300 under "%hhd" prints 44.
    case Length::kChar: return static_cast<signed char>(va_arg(args, int));
    case Length::kShort: return static_cast<short>(va_arg(args, int));
    case Length::kLongLong: return va_arg(args, long long);
    case Length::kSize: return static_cast<std::int64_t>(va_arg(args, std::size_t));
    case Length::kLong:  // 32 bits, as LONG is on the device
    case Length::kDefault: break;
  }
  return va_arg(args, int);
}

std::uint64_t UnsignedArgument(Length length, va_list& args) {
  switch (length) {
    case Length::kChar: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Length::kShort: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::kLongLong: return va_arg(args, unsigned long long);
    case Length::kSize: return va_arg(args, std::size_t);
    // A 64-bit value therefore needs ll, I64 or z; a plain l fetches 32 bits here too.
    case Length::kLong:
    case Length::kDefault: break;
  }
  return va_arg(args, unsigned);
}

// The list is taken by reference so that each helper's va_arg moves the same list on to the next
// conversion's argument.
void FormatList(WideSink& sink, LPCWSTR format, va_list& args) {
  LPCWSTR cursor = format;
  while (*cursor) {
    if (*cursor != u'%') {
      sink.Put(*cursor++);
      continue;
    }
    // Keeps the position of the percent sign, so that a conversion that is not handled can be
    // copied out whole.
    LPCWSTR start = cursor++;
    Conversion conversion;
    // Flags may come in any order and repeat. A leading 0 is taken here, before the width is read:
    // "%08d" sets the zero flag and width 8.
    for (;; ++cursor) {
      if (*cursor == u'-') conversion.left = true;
      else if (*cursor == u'0') conversion.zero = true;
      else if (*cursor == u'+') conversion.plus = true;
      else if (*cursor == u' ') conversion.space = true;
      else if (*cursor == u'#') conversion.alternate = true;
      else break;
    }
    conversion.width = ReadNumber(cursor);
    if (*cursor == u'.') {
      ++cursor;
      conversion.precision = ReadNumber(cursor);
    }
    if (*cursor == u'h') {
      // The increment inside the test consumes the first h, and the comma expression consumes the
      // second one if present.
      conversion.length = (*++cursor == u'h') ? (++cursor, Length::kChar) : Length::kShort;
    } else if (*cursor == u'l') {
      conversion.length = (*++cursor == u'l') ? (++cursor, Length::kLongLong) : Length::kLong;
    } else if (cursor[0] == u'I' && cursor[1] == u'6' && cursor[2] == u'4') {
      cursor += 3;
      conversion.length = Length::kLongLong;
    } else if (*cursor == u'z') {
      ++cursor;
      conversion.length = Length::kSize;
    }

    const char16_t letter = *cursor;
    // The terminator is not stepped over, so the outer loop still sees it and ends after a format
    // cut off in mid-conversion, such as "%-5".
    if (letter) ++cursor;
    switch (letter) {
      case u'%':
        sink.Put(u'%');
        break;
      case u'd':
      case u'i': {
        const std::int64_t value = SignedArgument(conversion.length, args);
        // Negating in unsigned arithmetic keeps the lowest 64-bit value well defined; its
        // magnitude does not fit the signed type.
        const std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        WriteInteger(sink, conversion, magnitude, value < 0, true, 10, false);
        break;
      }
      case u'u':
        WriteInteger(sink, conversion, UnsignedArgument(conversion.length, args), false, false, 10, false);
        break;
      case u'x':
      case u'X':
        WriteInteger(sink, conversion, UnsignedArgument(conversion.length, args), false, false, 16,
                     letter == u'X');
        break;
      case u'c': {
        const char16_t unit = static_cast<char16_t>(va_arg(args, int));
        WritePadded(sink, conversion, &unit, 1);
        break;
      }
      case u's': {
        if (conversion.length == Length::kShort) {  // %hs is a narrow string: not supported
          sink.Write(start, static_cast<int>(cursor - start));
          break;
        }
        LPCWSTR text = va_arg(args, LPCWSTR);
        // The substitute obeys width and precision like other text: "%.3s" prints "(nu".
        if (!text) text = u"(null)";
        int length = 0;
        while (text[length] && (conversion.precision < 0 || length < conversion.precision)) ++length;
        WritePadded(sink, conversion, text, length);
        break;
      }
      default:  // unsupported or cut-off conversion: copied as it stands
        sink.Write(start, static_cast<int>(cursor - start));
        break;
    }
  }
}

void Format(WideSink& sink, LPCWSTR format, va_list args) {
  if (!format) return;
  // Where va_list is an array type, the parameter is really a pointer and could not bind to
  // FormatList's reference; a local copy can. It also leaves the caller's list to the caller.
  va_list local;
  va_copy(local, args);
  FormatList(sink, format, local);
  va_end(local);
}

}  // namespace

int FormatWideV(WCHAR* buffer, std::size_t capacity, LPCWSTR format, va_list args) {
  // Nothing is written in this case, not even a terminator. A null format with a usable buffer
  // gives an empty, terminated string instead.
  if (!buffer || capacity == 0) return 0;
  BufferSink sink(buffer, capacity);
  Format(sink, format, args);
  return sink.Finish();
}

int FormatWide(WCHAR* buffer, std::size_t capacity, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int written = FormatWideV(buffer, capacity, format, args);
  va_end(args);
  return written;
}

namespace platform {

std::u16string FormatWideStringV(LPCWSTR format, va_list args) {
  StringSink sink;
  Format(sink, format, args);
  // A member of a local object is not moved implicitly on return, so without std::move the string
  // would be copied.
  return std::move(sink.text);
}

std::u16string FormatWideString(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = FormatWideStringV(format, args);
  va_end(args);
  return text;
}

}  // namespace platform
