/*
 * Checks how numbers and text change on their way between Lua and C++, by registering small C
 * functions that read an argument with the script helpers and push it back. The functions also
 * leave the converted value in globals, so a test can look at the C++ side and at the Lua result
 * separately. Numbers pass through a signed 16.16 fixed-point form, and text through UTF-16. The
 * last test calls the fixed-point conversion directly, without a Lua state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "binding_runtime/ScriptValues.h"
#include "binding/script_state.h"

namespace {

// These keep the value of the latest call until the next one overwrites it, so a test must read
// them right after the call it checks.
std::int32_t g_LastInt;
std::u16string g_LastText;

// A wrapper that reads argument 1 as an integer and returns it as an integer result.
int EchoInt(lua_State* L) {
  g_LastInt = script::ReadInt(L, 1);
  script::PushInt(L, g_LastInt);
  return 1;
}

// Reads argument 1 as text and returns it, with its length in UTF-16 units.
int EchoText(lua_State* L) {
  const SwigWideText text = script::ReadString(L, 1);
  // Copied by length rather than up to a terminator, so the comparison covers exactly the units
  // that were read.
  g_LastText.assign(text.text, text.length);
  script::PushString(L, text.text, text.length);
  script::PushInt(L, static_cast<std::int32_t>(text.length));
  return 2;
}

int PushFloat(lua_State* L) {
  script::PushFloat(L, static_cast<float>(lua_tonumber(L, 1)));
  return 1;
}

class ScriptValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lua_register(state_.L, "echo_int", EchoInt);
    lua_register(state_.L, "echo_text", EchoText);
    lua_register(state_.L, "push_float", PushFloat);
  }

  // Pushes the number from C++, so NaN and the infinities need no spelling in Lua. No result is
  // requested, which leaves the stack as it was.
  std::int32_t ArgumentOf(lua_Number number) {
    lua_pushcfunction(state_.L, EchoInt);
    lua_pushnumber(state_.L, number);
    EXPECT_EQ(lua_pcall(state_.L, 1, 0, 0), 0);
    return g_LastInt;
  }

  ScriptState state_;
};

// The value is scaled by 65536, cut to 32 bits and shifted down, which rounds toward minus
// infinity: -0.5 becomes -32768 and then -1, not 0. 65539 loses a whole 65536 and leaves 3.
TEST_F(ScriptValuesTest, NumberArgumentsTakeTheIntegerPartOfTheirFixedPointValue) {
  const struct {
    lua_Number number;
    std::int32_t integer;
  } cases[] = {
      {2.75, 2},
      {-0.5, -1},
      {-2.5, -3},
      {2.5, 2},
      {0.0, 0},
      {32767.99, 32767},
      {-32768.0, -32768},
      // 16.16 values are 32 bits: 32768 wraps to the bottom of the range.
      {32768.0, -32768},
      {65536.0 + 3.0, 3},
      {std::numeric_limits<lua_Number>::quiet_NaN(), 0},
      {std::numeric_limits<lua_Number>::infinity(), 0},
      {-std::numeric_limits<lua_Number>::infinity(), 0},
      {1e300, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ArgumentOf(c.number), c.integer) << c.number;
}

TEST_F(ScriptValuesTest, NonNumbersReadAsTheEnginesConversion) {
  ASSERT_EQ(state_.Run("echo_int('12.5')"), "");
  EXPECT_EQ(g_LastInt, 12);
  ASSERT_EQ(state_.Run("echo_int({})"), "");
  EXPECT_EQ(g_LastInt, 0);
  ASSERT_EQ(state_.Run("echo_int()"), "");
  EXPECT_EQ(g_LastInt, 0);
}

TEST_F(ScriptValuesTest, IntegerResultsKeepOnlyTheirLow16BitsAsASignedIntegerPart) {
  // The integer part is 16 bits wide with a sign, so its top is 32767 and 40000 comes out as 40000
  // - 65536 = -25536.
  EXPECT_EQ(state_.Run("assert(echo_int(40000) == -25536)"), "");
  EXPECT_EQ(state_.Run("assert(echo_int(-7) == -7)"), "");
  EXPECT_EQ(state_.Run("assert(echo_int(32767) == 32767)"), "");
  EXPECT_EQ(state_.Run("assert(echo_int(2.75) == 2)"), "");
}

TEST_F(ScriptValuesTest, FloatResultsGoThroughFloatToFixed) {
  // 0.004 * 65536 is 262.144, which becomes 262.
  EXPECT_EQ(state_.Run("assert(push_float(0.004) == 262 / 65536)"), "");
  // 1e-6 is about 0.066 of a step, yet the result is one whole step and not zero. ToFixed differs
  // here: it takes half a step down to 0.
  EXPECT_EQ(state_.Run("assert(push_float(1e-6) == 1 / 65536)"), "");
  EXPECT_EQ(state_.Run("assert(push_float(32768) == -32768)"), "");
  EXPECT_EQ(state_.Run("assert(push_float(-7) == -7)"), "");
}

TEST_F(ScriptValuesTest, StringsAreUtf16InsideWithTheirLengthInUtf16Units) {
  // "é" is two UTF-8 bytes and one unit; U+1F600 four bytes and two units.
  EXPECT_EQ(state_.Run("local s, n = echo_text('a\\195\\169\\240\\159\\152\\128')\n"
                       "assert(s == 'a\\195\\169\\240\\159\\152\\128', s)\nassert(n == 4, n)"),
            "");
  EXPECT_EQ(g_LastText, std::u16string(u"a\u00e9\U0001F600"));
}

TEST_F(ScriptValuesTest, IllFormedUtf8BecomesReplacementCharacters) {
  // Byte 255 cannot begin a character, and 226 130 is a three-byte character without its last
  // byte. The cut-off pair gives one replacement, not two, hence four units in all.
  EXPECT_EQ(state_.Run("local s, n = echo_text('x\\255y\\226\\130')\nassert(n == 4, n)"), "");
  EXPECT_EQ(g_LastText, std::u16string(u"x\uFFFDy\uFFFD"));
}

TEST_F(ScriptValuesTest, TextOfAnyLengthReachesLuaAsUtf8) {
  // Short texts and long ones (past what converts on the stack) alike; two, three
  // and four UTF-8 bytes a character, and an unpaired surrogate as U+FFFD.
  const std::u16string piece = u"\u00e9\u20ac\U0001F600";
  const std::string pieceUtf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // A piece is 4 units and 9 bytes, and the surrogate adds 1 unit and 3 bytes. So 21 repeats make
  // 85 units and 192 bytes, 22 make 89 and 201, and 0 leaves the surrogate alone.
  for (int repeats : {0, 1, 21, 22, 400}) {
    std::u16string text;
    std::string expected;
    for (int i = 0; i < repeats; ++i) {
      text += piece;
      expected += pieceUtf8;
    }
    text += char16_t(0xDC00);
    expected += "\xEF\xBF\xBD";
    const int top = lua_gettop(state_.L);
    // No length is passed, so the text ends at its terminator; none of the characters used
    // contains a zero unit.
    script::PushString(state_.L, text.c_str());
    ASSERT_EQ(lua_gettop(state_.L), top + 1) << repeats;
    std::size_t size = 0;
    const char* bytes = lua_tolstring(state_.L, -1, &size);
    EXPECT_EQ(std::string(bytes, size), expected) << repeats;
    lua_pop(state_.L, 1);
  }
}

TEST_F(ScriptValuesTest, NumbersReadAsTheirSpellingAndOtherValuesAsEmptyText) {
  EXPECT_EQ(state_.Run("local s, n = echo_text(12)\nassert(s == '12' and n == 2)"), "");
  EXPECT_EQ(state_.Run("local s, n = echo_text({})\nassert(s == '' and n == 0)"), "");
  EXPECT_EQ(state_.Run("local s, n = echo_text()\nassert(s == '' and n == 0)"), "");
  EXPECT_EQ(state_.Run("local s, n = echo_text(nil)\nassert(s == '' and n == 0)"), "");
}

TEST(ToFixedTest, RoundsTowardMinusInfinityAndWrapsModulo2To32) {
  EXPECT_EQ(script::ToFixed(-1.0 / 65536 / 2), -1);
  EXPECT_EQ(script::ToFixed(1.0 / 65536 / 2), 0);
  EXPECT_EQ(script::ToFixed(65536.0), 0);
  EXPECT_EQ(script::ToFixed(-65536.0), 0);
  EXPECT_EQ(script::ToFixed(32768.0), std::numeric_limits<std::int32_t>::min());
  // 131073.5 * 65536 is two times 2^32 plus 98304, and the remainder 98304 is 0x18000, that is
  // 1.5.
  EXPECT_EQ(script::ToFixed(65536.0 * 2 + 1.5), 0x18000);
}

}  // namespace
