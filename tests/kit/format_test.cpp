// Format codes by extension, and the result names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "caps/caps.h"

namespace {

// Two tables drive these tests: file names with the format code their extension must give, and
// result constants with their own names. A format is chosen by the text after the last dot of the
// last path component, without regard to case, and the file need not exist.
TEST(FormatTest, ExtensionsGiveTheirCodesInAnyCase) {
  const std::pair<const char16_t*, std::int32_t> known[] = {
      {u"\\a\\photo.jpg", 1}, {u"photo.JPEG", 1}, {u"x.Jpe", 1},     {u"x.jfif", 1}, {u"\\p.png", 2},
      {u"\\p.GIF", 3},        {u"\\p.bmp", 4},    {u"\\p.DIB", 4},   {u"\\p.wbmp", 5}, {u"\\p.tif", 6},
      {u"\\dir.with.dots\\p.png", 2},
  };
  for (auto [path, code] : known) {
    // Neither a format code nor the 0 of an unknown one, so a call that writes nothing is caught.
    std::int32_t format = -1;
    EXPECT_EQ(CapsFormatFromFileName(path, &format), CERR_OK);
    EXPECT_EQ(format, code);
  }
  // Near misses: "tiff" is unknown though "tif" is known, a trailing space spoils the match, and a
  // dot in a directory name is no extension.
  const char16_t* unknown[] = {u"\\p.tiff", u"\\p.jpgx", u"\\p", u"\\p.", u"\\a.jpg\\p", u"", u"\\p.mp4", u"\\p.jpg ",
                               u"\\p.\u00c9pg"};
  for (const char16_t* path : unknown) {
    std::int32_t format = -1;
    EXPECT_EQ(CapsFormatFromFileName(path, &format), CERR_UNSUPPORTED_IMAGE);
    EXPECT_EQ(format, 0);
  }
  std::int32_t format = 0;
  EXPECT_EQ(CapsFormatFromFileName(nullptr, &format), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsFormatFromFileName(u"a.jpg", nullptr), CERR_ILLEGAL_ARGUMENT);
}

TEST(ResultTest, EveryResultIsADistinctNamedConstant) {
  const std::pair<CapsResult, std::string> results[] = {
      {CERR_OK, "CERR_OK"},
      {CRES_TASK_COMPLETE, "CRES_TASK_COMPLETE"},
      {CERR_ITEM_NOT_FOUND, "CERR_ITEM_NOT_FOUND"},
      {CERR_UNSUPPORTED_IMAGE, "CERR_UNSUPPORTED_IMAGE"},
      {CERR_ILLEGAL_ARGUMENT, "CERR_ILLEGAL_ARGUMENT"},
      {CERR_ILLEGAL_CALL, "CERR_ILLEGAL_CALL"},
      {CERR_MEMORY_ALLOCATION_FAILED, "CERR_MEMORY_ALLOCATION_FAILED"},
      {CERR_MEMORY_LIMIT_EXCEEDED, "CERR_MEMORY_LIMIT_EXCEEDED"},
      {CERR_IMAGE_TOO_LARGE, "CERR_IMAGE_TOO_LARGE"},
      {CERR_CORRUPT_DATA, "CERR_CORRUPT_DATA"},
      {CERR_FILE_NOT_FOUND, "CERR_FILE_NOT_FOUND"},
      {CERR_IO_ERROR, "CERR_IO_ERROR"},
  };
  // Results sharing an address would collapse into one entry and make the set smaller than the
  // table.
  std::set<const void*> addresses;
  for (const auto& [result, name] : results) {
    EXPECT_EQ(std::string(result), name);
    addresses.insert(result);
  }
  EXPECT_EQ(addresses.size(), std::size(results));
  // Identity, not text, tells results apart.
  const char copy[] = "CERR_OK";
  // The array has storage of its own, so equal text at another address is not CERR_OK. Callers
  // must compare the pointers.
  EXPECT_NE(static_cast<CapsResult>(copy), CERR_OK);
}

}  // namespace
