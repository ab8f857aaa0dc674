/*
 * Checks the BSTR functions: the layout with a 32-bit byte length just before the text, lengths
 * counted in 16-bit units, and the treatment of null and empty input. The live counter is compared
 * before and after to show that strings allocated here are released again.
 */
#include "platform/bstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

TEST(Bstr, CopiesTheTextWithItsByteLengthBeforeIt) {
  const std::size_t live = platform::testing::LiveBstrCount();
  BSTR text = SysAllocString(u"\\Videos\\clip.mp4");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"\\Videos\\clip.mp4");
  // \Videos has 7 units and \clip.mp4 has 9, so 16 units and, at two bytes each, 32 bytes.
  EXPECT_EQ(SysStringLen(text), 16u);
  std::uint32_t byteLength = 0;
  std::memcpy(&byteLength, reinterpret_cast<const char*>(text) - 4, 4);
  EXPECT_EQ(byteLength, 32u);
  EXPECT_EQ(platform::testing::LiveBstrCount(), live + 1);
  SysFreeString(text);
  EXPECT_EQ(platform::testing::LiveBstrCount(), live);
}

TEST(Bstr, LengthCountsUnitsPastAnEmbeddedTerminator) {
  // The length is passed explicitly because a search for the terminator would stop after "ab".
  const char16_t source[] = u"ab\0cd";
  BSTR text = SysAllocStringLen(source, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(std::u16string(text, 5), std::u16string(source, 5));
  EXPECT_EQ(text[5], u'\0');
  SysFreeString(text);
}

TEST(Bstr, WithoutASourceTheUnitsAreZero) {
  BSTR text = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  // Index 3 is the terminator behind the three requested units.
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(text[i], u'\0');
  SysFreeString(text);
}

TEST(Bstr, NullAndEmptyTexts) {
  const std::size_t live = platform::testing::LiveBstrCount();
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  // An empty text is still an allocation, unlike a null one, and has to be freed.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
  EXPECT_EQ(platform::testing::LiveBstrCount(), live);
}

TEST(Bstr, ALengthWhoseBytesDoNotFitTheLengthWordFails) {
  // 0x80000000 units need 0x100000000 bytes, one more than 32 bits can hold; a wrapped length
  // would be 0.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}
