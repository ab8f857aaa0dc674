/*
 * Checks the name and the short title that are derived from a module's path, one table row for
 * each path.
 */
#include <string>

#include <gtest/gtest.h>

#include "DebLog/ExeTitle.h"

namespace {

struct TitleCase {
  const char16_t* moduleName;
  const char16_t* name;
  const char16_t* title;
};

class ExeTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ExeTitleTest, NameAndTitleOfTheModule) {
  WCHAR name[MAX_PATH];
  WCHAR title[MAX_PATH];
  ExeNameOf(GetParam().moduleName, name);
  ExeTitleOf(GetParam().moduleName, title);
  EXPECT_EQ(std::u16string(name), GetParam().name);
  EXPECT_EQ(std::u16string(title), GetParam().title);
}

// The name runs from after the last backslash to the last dot; a path without a backslash gives
// empty results. Names of up to eight units are their own title. Longer ones keep six units and
// add two hex digits, which here match the low byte of the sum of the character codes:
// "abcdefghij" adds up to 1015, or 0x3F7, hence F7.
INSTANTIATE_TEST_SUITE_P(
    Modules, ExeTitleTest,
    ::testing::Values(TitleCase{u"\\Windows\\abcdefghij.exe", u"abcdefghij", u"abcdefF7"},
                      TitleCase{u"\\Windows\\viewer.exe", u"viewer", u"viewer"},
                      TitleCase{u"\\Windows\\eightchr.exe", u"eightchr", u"eightchr"},
                      TitleCase{u"\\Windows\\ninechars.exe", u"ninechars", u"ninechBB"},
                      TitleCase{u"\\Windows\\x.y.exe", u"x.y", u"x.y"},
                      TitleCase{u"\\usr\\bin\\shell", u"shell", u"shell"},
                      TitleCase{u"\\home\\u\\.local\\bin\\parvel", u"parvel", u"parvel"},
                      TitleCase{u"viewer.exe", u"", u""}));

}  // namespace
