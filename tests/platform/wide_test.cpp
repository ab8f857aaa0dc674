/*
 * Checks the 16-bit wide text functions that platform/wide.h provides: printf-style formatting,
 * the C-style string routines and the conversions between UTF-8 and UTF-16. Expected results are
 * literals in the tests, so a change in behaviour shows up as a differing text, count or sign.
 * Formatting tests mostly go through Format, which also compares the returned count with the
 * stored text; the tests of cutting call FormatWide directly with small capacities. The
 * invalid-input tests for UTF-8 run each case through both the string form and the buffer form of
 * a conversion, the latter through helpers that put guard values behind the permitted output.
 */
#include "platform/wide.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Takes the va_list route into the formatter and returns what it stored. The buffer holds 256
// units with the terminator, so an expected text must stay within 255 units or the result is cut.
std::u16string Format(const char16_t* format, ...) {
  WCHAR buffer[256];
  va_list args;
  va_start(args, format);
  const int written = FormatWideV(buffer, 256, format, args);
  va_end(args);
  // The return value counts stored units without the terminator, so it must agree with wcslen.
  EXPECT_EQ(static_cast<std::size_t>(written), wcslen(buffer));
  return std::u16string(buffer, static_cast<std::size_t>(written));
}

TEST(FormatWide, IntegerConversions) {
  EXPECT_EQ(Format(u"%d %i %u", -42, 7, 3000000000u), u"-42 7 3000000000");
  EXPECT_EQ(Format(u"%x %X %08X %08x", 0xbeefu, 0xbeefu, 0x1Au, 0xABCDEF12u), u"beef BEEF 0000001A abcdef12");
  EXPECT_EQ(Format(u"[%02d:%02d:%02d:%03d]", 5, 17, 0, 42), u"[05:17:00:042]");
  // The argument's bits are read as unsigned: -1 becomes 2^32 - 1.
  EXPECT_EQ(Format(u"%u", -1), u"4294967295");
  // INT_MIN has no positive counterpart in an int, so its digits cannot be had by simply negating
  // the value.
  EXPECT_EQ(Format(u"%d", INT_MIN), u"-2147483648");
  EXPECT_EQ(Format(u"0x%x", 0u), u"0x0");
}

TEST(FormatWide, FlagsWidthAndPrecision) {
  // The sign counts towards the width, and zeros go between sign and digits: -42 in width 5 is
  // -0042.
  EXPECT_EQ(Format(u"[%5d][%-5d][%05d]", 42, 42, -42), u"[   42][42   ][-0042]");
  EXPECT_EQ(Format(u"[%+d][% d][%#x][%#X]", 3, 3, 255u, 255u), u"[+3][ 3][0xff][0XFF]");
  // Precision sets the least number of digits, so 7 becomes 007. Once a precision is given, the 0
  // flag no longer applies, and the rest of width 6 is filled with blanks.
  EXPECT_EQ(Format(u"[%.3d][%6.3d][%06.3d]", 7, 7, 7), u"[007][   007][   007]");
  // Zero printed with precision zero gives no digits.
  EXPECT_EQ(Format(u"[%.0d]", 0), u"[]");
  EXPECT_EQ(Format(u"[%2d]", 12345), u"[12345]");
}

TEST(FormatWide, LengthModifiers) {
  // 'l' is 32 bits as on the device; 'll' and 'I64' are 64 bits; 'z' is size_t.
  EXPECT_EQ(Format(u"%ld %lu %lx", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u),
                   static_cast<DWORD>(0xCAFEu)),
            u"-5 4000000000 cafe");
  EXPECT_EQ(Format(u"%lld %I64u %llX", -9000000000LL, 18000000000ULL, 0x123456789ULL),
            u"-9000000000 18000000000 123456789");
  EXPECT_EQ(Format(u"%zu", static_cast<std::size_t>(12345678901ULL)), u"12345678901");
  // Only the low 16 bits count: 70000 - 65536 = 4464, which reads the same signed and unsigned.
  EXPECT_EQ(Format(u"%hd %hu", 70000, 70000), u"4464 4464");
}

TEST(FormatWide, StringsAndCharacters) {
  EXPECT_EQ(Format(u"elog %s %s %d", u"\\My Pictures\\a.jpg", u".\\ZAVAlbumModule", 120),
            u"elog \\My Pictures\\a.jpg .\\ZAVAlbumModule 120");
  EXPECT_EQ(Format(u"[%s]", static_cast<LPCWSTR>(nullptr)), u"[(null)]");
  EXPECT_EQ(Format(u"[%.3s][%6s][%-6s]", u"abcdef", u"ab", u"ab"), u"[abc][    ab][ab    ]");
  EXPECT_EQ(Format(u"%c%c%c", u'A', 0x263A, u'z'), u"A\u263Az");
  EXPECT_EQ(Format(u"100%% %s", u"\u00e9t\u00e9"), u"100% \u00e9t\u00e9");
}

TEST(FormatWide, UnsupportedConversionsAreCopied) {
  // An unsupported conversion must not consume an argument. The 5 is still there for %d; had %q
  // taken it, %d would read beyond the arguments passed.
  EXPECT_EQ(Format(u"%q %d", 5), u"%q 5");
  EXPECT_EQ(Format(u"trailing %"), u"trailing %");
  EXPECT_EQ(Format(u"%hs %d", 9), u"%hs 9");
}

TEST(FormatWide, CutsAtCapacityAndTerminates) {
  WCHAR buffer[8];
  for (WCHAR& unit : buffer) unit = u'#';
  // The capacity includes the terminator, so 6 leaves room for five of the nine units of
  // abcd-1234. The result is the number stored, not the length the full text would have, unlike
  // snprintf.
  EXPECT_EQ(FormatWide(buffer, 6, u"%s-%d", u"abcd", 1234), 5);
  EXPECT_EQ(std::u16string(buffer), u"abcd-");
  EXPECT_EQ(buffer[6], u'#');  // nothing written past the capacity

  // A capacity of 1 has room for the terminator alone, which replaces the unit left by the
  // previous call.
  EXPECT_EQ(FormatWide(buffer, 1, u"abc"), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(FormatWide(buffer, 0, u"abc"), 0);
  // A cut may fall inside a number: 000000FF needs eight units, but only seven fit beside the
  // terminator.
  EXPECT_EQ(FormatWide(buffer, 8, u"%08X", 0xFFu), 7);
  EXPECT_EQ(std::u16string(buffer), u"000000F");
}

TEST(FormatWide, LongTextCutToTheLoggerLimit) {
  const std::u16string text(2000, u'x');
  std::vector<WCHAR> buffer(1025);
  EXPECT_EQ(FormatWide(buffer.data(), buffer.size(), u"%s", text.c_str()), 1024);
  EXPECT_EQ(std::u16string(buffer.data()), text.substr(0, 1024));
}

TEST(FormatWideString, GivesTheWholeText) {
  const std::u16string text(3000, u'y');
  EXPECT_EQ(platform::FormatWideString(u"<%s:%d>", text.c_str(), 12), u"<" + text + u":12>");
}

TEST(WideCrt, Wcstok) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> fields;
  };
  const Case cases[] = {
      {u"\\a.jpg:640:480:\\p.bmp", {u"\\a.jpg", u"640", u"480", u"\\p.bmp"}},
      {u"\\a.jpg::480:\\p.bmp", {u"\\a.jpg", u"480", u"\\p.bmp"}},  // empty field vanishes
      {u"::\\a.jpg:::5::", {u"\\a.jpg", u"5"}},
      {u":::", {}},
      {u"", {}},
      {u"only", {u"only"}},
  };
  for (const Case& c : cases) {
    // wcstok writes terminators into the text it splits, so it gets a copy and the case stays
    // intact for the failure message.
    std::u16string line = c.line;
    WCHAR* context = nullptr;
    std::vector<std::u16string> fields;
    // The first call passes the text, later ones pass null and continue from context. A run of
    // delimiters separates just once, so fields after an empty one move up: in the second case 480
    // comes second, not third.
    for (WCHAR* field = wcstok(line.data(), u":", &context); field;
         field = wcstok(nullptr, u":", &context)) {
      fields.emplace_back(field);
    }
    EXPECT_EQ(fields, c.fields) << platform::Utf16ToUtf8(c.line);
    EXPECT_EQ(wcstok(nullptr, u":", &context), nullptr);  // stays exhausted
  }
}

TEST(WideCrt, WcstokSeveralDelimitersAndInterleavedSplits) {
  // The delimiter argument is a set of units, not a sequence, so the comma and blank after a form
  // one run. Each split keeps its position in its own context, which lets the two alternate.
  std::u16string first = u"a, b,,c";
  std::u16string second = u"x:y";
  WCHAR* firstContext = nullptr;
  WCHAR* secondContext = nullptr;
  EXPECT_EQ(std::u16string(wcstok(first.data(), u", ", &firstContext)), u"a");
  EXPECT_EQ(std::u16string(wcstok(second.data(), u":", &secondContext)), u"x");
  EXPECT_EQ(std::u16string(wcstok(nullptr, u", ", &firstContext)), u"b");
  EXPECT_EQ(std::u16string(wcstok(nullptr, u":", &secondContext)), u"y");
  EXPECT_EQ(std::u16string(wcstok(nullptr, u", ", &firstContext)), u"c");
  EXPECT_EQ(wcstok(nullptr, u", ", &firstContext), nullptr);
}

TEST(WideCrt, Wtol) {
  struct Case {
    const char16_t* text;
    LONG value;
  };
  // Leading blanks and one sign are accepted, and reading stops at the first non-digit, so "
  // -12x" gives -12. Without digits the result is 0, and values out of range stop at the nearest
  // 32-bit limit.
  const Case cases[] = {
      {u"640", 640},         {u"  -12x", -12},       {u"\t+7", 7},
      {u"", 0},              {u"abc", 0},            {u"-", 0},
      {u"\\p.bmp", 0},       {u"00123", 123},        {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX}, {u"-2147483648", INT32_MIN}, {u"-99999999999999999999", INT32_MIN},
      {u"4 5", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_wtol(c.text), c.value) << platform::Utf16ToUtf8(c.text);
  }
}

TEST(WideCrt, CaseInsensitiveComparison) {
  EXPECT_EQ(_wcsicmp(u"ZAV ALBUM", u"zav album"), 0);
  EXPECT_EQ(_wcsicmp(u"\u00c9T\u00c9", u"\u00e9t\u00e9"), 0);
  EXPECT_EQ(_wcsicmp(u"\u0414\u0410", u"\u0434\u0430"), 0);
  EXPECT_LT(_wcsicmp(u"01CA", u"01cb"), 0);
  EXPECT_GT(_wcsicmp(u"abc", u"AB"), 0);
  EXPECT_LT(_wcsicmp(u"AB", u"abc"), 0);
  // The first six units, PG_IC_, match apart from case; the seventh, C against r, does not.
  EXPECT_EQ(_wcsnicmp(u"PG_IC_C", u"pg_ic_r", 6), 0);
  EXPECT_NE(_wcsnicmp(u"PG_IC_C", u"pg_ic_r", 7), 0);
  // Letters compare as lower case, so they sort after '_' (0x5F), as on the device.
  EXPECT_GT(_wcsicmp(u"A", u"_"), 0);
}

TEST(WideCrt, CopyCompareAndSearch) {
  WCHAR buffer[16];
  wcscpy(buffer, u"abc");
  wcscat(buffer, u"def");
  EXPECT_EQ(std::u16string(buffer), u"abcdef");
  EXPECT_EQ(wcslen(buffer), 6u);
  EXPECT_EQ(wcscmp(buffer, u"abcdef"), 0);
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_GT(wcscmp(u"\uFF00", u"a"), 0);  // units compare unsigned
  EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_NE(wcsncmp(u"abcX", u"abcY", 4), 0);

  LPCWSTR path = u"\\a\\b.jpg";
  EXPECT_EQ(wcschr(path, u'\\'), path);
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 2);
  EXPECT_EQ(wcschr(path, u'x'), nullptr);
  // The terminator can be searched for as well; it stands at index 8, after the eight units of the
  // path.
  EXPECT_EQ(wcschr(path, 0), path + 8);
  WCHAR editable[] = u"name.ext";
  *wcsrchr(editable, u'.') = 0;
  EXPECT_EQ(std::u16string(editable), u"name");
}

TEST(WideCrt, WcsncpyPadsAndMayLeaveUnterminated) {
  WCHAR buffer[6];
  for (WCHAR& unit : buffer) unit = u'#';
  wcsncpy(buffer, u"ab", 5);
  EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"ab\0\0\0#", 6));
  // Exactly three units are copied and no terminator is added. The zeros at indexes 3 and 4 remain
  // from the padding of the first call.
  wcsncpy(buffer, u"abcdefgh", 3);
  EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"abc\0\0#", 6));
}

TEST(Utf8, RoundTrips) {
  const std::u16string texts[] = {u"", u"plain ASCII", u"\u00e9t\u00e9 \u0416 \u20ac",
                                  u"\U0001F600 emoji", u"\\Application Data\\ZAV\\ZAV Album"};
  for (const std::u16string& text : texts) {
    EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(text)), text);
  }
  EXPECT_EQ(platform::Utf16ToUtf8(u"\u00e9\u20ac\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// Both forms of each conversion: the whole string, and into a buffer of the most
// the text can give, past which nothing is written.
std::u16string ToUtf16InBuffer(const std::string& bytes) {
  constexpr char16_t kGuard = 0x5A5A;
  // A byte gives at most one unit, so the bound is the byte count. Four invalid bytes may fill
  // units 0 to 3, and the guards at 4 to 7 must survive.
  std::vector<char16_t> buffer(bytes.size() + 4, kGuard);
  const std::size_t written = platform::Utf8ToUtf16(bytes, buffer.data());
  EXPECT_LE(written, bytes.size());
  for (std::size_t i = bytes.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kGuard) << "past the bound";
  return std::u16string(buffer.data(), written);
}

std::string ToUtf8InBuffer(const std::u16string& text) {
  constexpr char kGuard = 0x5A;
  // Unpaired surrogates set the bound: each becomes a three-byte replacement, whereas a valid pair
  // takes four bytes for two units.
  const std::size_t most = text.size() * platform::kMaxUtf8BytesPerUtf16Unit;
  std::vector<char> buffer(most + 4, kGuard);
  const std::size_t written = platform::Utf16ToUtf8(text, buffer.data());
  EXPECT_LE(written, most);
  for (std::size_t i = most; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kGuard) << "past the bound";
  return std::string(buffer.data(), written);
}

TEST(Utf8, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  // The literal is split before b because a hex escape would take that letter as another digit.
  // The case with an embedded zero passes its length explicitly, or the string would end at the
  // zero.
  const Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                        // cut-off sequence
      {"\xE2\x82" "x", u"\uFFFDx"},               // one replacement for the maximal subpart
      {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\x80", u"\uFFFD\uFFFD"},              // stray continuation bytes
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},         // four bytes, two units
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf8ToUtf16(c.bytes), c.text);
    EXPECT_EQ(ToUtf16InBuffer(c.bytes), c.text);
  }
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {std::u16string(u"a") + char16_t(0xD800) + u"b", "a\xEF\xBF\xBD" "b"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xDBFF)), "\xEF\xBF\xBD"},
      {std::u16string(3, char16_t(0xDC00)), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // the most a unit gives
      {u"\u20ac\U0001F600", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf16ToUtf8(c.text), c.bytes);
    EXPECT_EQ(ToUtf8InBuffer(c.text), c.bytes);
  }
}

}  // namespace
