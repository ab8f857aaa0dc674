// Format codes by extension and by signature, and the result names with their texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "caps/caps.h"

namespace {

// The extension is what follows the last dot of the file's own name: dots in a directory's name
// neither hide "p.png" nor give "\\a.jpg\\p" a format.
TEST(FormatTest, ExtensionsGiveTheirCodesInAnyCase) {
  const std::pair<const char16_t*, std::int32_t> known[] = {
      {u"\\a\\photo.jpg", 1}, {u"photo.JPEG", 1}, {u"x.Jpe", 1},     {u"x.jfif", 1}, {u"\\p.png", 2},
      {u"\\p.GIF", 3},        {u"\\p.bmp", 4},    {u"\\p.DIB", 4},   {u"\\p.wbmp", 5}, {u"\\p.tif", 6},
      {u"\\dir.with.dots\\p.png", 2},
  };
  for (auto [path, code] : known) {
    // Starts at -1, which is no code, so that the check sees a value the call wrote.
    std::int32_t format = -1;
    EXPECT_EQ(CapsFormatFromFileName(path, &format), CERR_OK);
    EXPECT_EQ(format, code);
  }
  // The extension has to match as a whole: "tif" is known but "tiff" is not, and neither a longer
  // ending nor a trailing space is forgiven.
  const char16_t* unknown[] = {u"\\p.tiff", u"\\p.jpgx", u"\\p", u"\\p.", u"\\a.jpg\\p", u"", u"\\p.mp4", u"\\p.jpg ",
                               u"\\p.\u00c9pg"};
  for (const char16_t* path : unknown) {
    std::int32_t format = -1;
    EXPECT_EQ(CapsFormatFromFileName(path, &format), CERR_UNSUPPORTED_IMAGE);
    // A refusal also writes: the -1 must have become 0, so a caller does not keep an old code.
    EXPECT_EQ(format, 0);
  }
  std::int32_t format = 0;
  EXPECT_EQ(CapsFormatFromFileName(nullptr, &format), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsFormatFromFileName(u"a.jpg", nullptr), CERR_ILLEGAL_ARGUMENT);
}

// A result is a pointer to text that spells its own name, and it is compared by address. The text
// serves for messages.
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
      {CERR_EMPTY_FILE, "CERR_EMPTY_FILE"},
  };
  // Holds addresses, not texts: two constants that shared one string would leave the set smaller
  // than the table.
  std::set<const void*> addresses;
  for (const auto& [result, name] : results) {
    EXPECT_EQ(std::string(result), name);
    addresses.insert(result);
  }
  EXPECT_EQ(addresses.size(), std::size(results));
  // Identity, not text, tells results apart.
  const char copy[] = "CERR_OK";
  EXPECT_NE(static_cast<CapsResult>(copy), CERR_OK);
}

TEST(FormatTest, OnlyAFileThatLacksItsFormatsSignatureIsRefused) {
  struct Case {
    std::string head;
    std::int32_t format;
    CapsResult result;
  };
  // The TIFF heads give their length of 4 because a string made from a plain literal ends at its
  // first zero byte, which would cut "II*\0" to three bytes and "MM\0*" to two. For the same
  // reason the PNG head arrives as 8 bytes. A head longer than the signature passes, as "GIF89a"
  // with one more byte does, while one that is too short is refused: JPEG needs three bytes, and
  // FF D8 has two.
  const Case cases[] = {
      {"\xFF\xD8\xFF\xE0", CAPS_FORMAT_JPEG, CERR_OK},
      {"\x89PNG\r\n\x1A\n\0\0", CAPS_FORMAT_PNG, CERR_OK},
      {"GIF87a", CAPS_FORMAT_GIF, CERR_OK},
      {"GIF89a\x01", CAPS_FORMAT_GIF, CERR_OK},
      {std::string("II*\0", 4), CAPS_FORMAT_TIFF, CERR_OK},
      {std::string("MM\0*", 4), CAPS_FORMAT_TIFF, CERR_OK},
      {"Shopping list", CAPS_FORMAT_PNG, CERR_UNSUPPORTED_IMAGE},
      {"\xFF\xD8\xFF", CAPS_FORMAT_PNG, CERR_UNSUPPORTED_IMAGE},
      {"\xFF\xD8", CAPS_FORMAT_JPEG, CERR_UNSUPPORTED_IMAGE},
      {"GIF88a", CAPS_FORMAT_GIF, CERR_UNSUPPORTED_IMAGE},
      {"", CAPS_FORMAT_TIFF, CERR_UNSUPPORTED_IMAGE},
      // Formats without a signature of their own: their sessions tell.
      {"Shopping list", CAPS_FORMAT_BMP, CERR_OK},
      {"", CAPS_FORMAT_WBMP, CERR_OK},
  };
  for (const Case& c : cases) {
    // A copy, because the buffer takes a pointer to writable bytes and the case is const. It must
    // live until the call returns.
    std::string bytes = c.head;
    CapsBuffer head{static_cast<std::uint32_t>(bytes.size()), reinterpret_cast<std::uint8_t*>(bytes.data())};
    EXPECT_EQ(CapsCheckSignature(&head, c.format), c.result) << c.head << " as " << c.format;
  }
  // The codes run from 1 to 6, so 0 and 7 are the nearest values outside. The format is what is
  // refused here: an empty head with a valid code gave CERR_UNSUPPORTED_IMAGE or CERR_OK above.
  CapsBuffer empty{0, nullptr};
  EXPECT_EQ(CapsCheckSignature(&empty, 0), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsCheckSignature(&empty, 7), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsCheckSignature(nullptr, CAPS_FORMAT_JPEG), CERR_ILLEGAL_ARGUMENT);
}

// Each result that a file can come to says what it means in words of its own.
TEST(ResultTest, FileResultsHaveTextsOfTheirOwn) {
  const std::pair<CapsResult, std::string> texts[] = {
      {CERR_UNSUPPORTED_IMAGE, "not a picture the album reads"},
      {CERR_MEMORY_LIMIT_EXCEEDED, "too large for the memory limit"},
      {CERR_IMAGE_TOO_LARGE, "too large"},
      {CERR_CORRUPT_DATA, "damaged data"},
      {CERR_FILE_NOT_FOUND, "file not found"},
      {CERR_IO_ERROR, "read error"},
      {CERR_EMPTY_FILE, "empty file"},
  };
  // On a failure, `result` prints as its constant's name, since it is itself a string.
  for (const auto& [result, text] : texts) EXPECT_EQ(CapsResultDescription(result), text) << result;
  const CapsResult all[] = {CERR_OK, CRES_TASK_COMPLETE, CERR_ITEM_NOT_FOUND, CERR_UNSUPPORTED_IMAGE,
                            CERR_ILLEGAL_ARGUMENT, CERR_ILLEGAL_CALL, CERR_MEMORY_ALLOCATION_FAILED,
                            CERR_MEMORY_LIMIT_EXCEEDED, CERR_IMAGE_TOO_LARGE, CERR_CORRUPT_DATA,
                            CERR_FILE_NOT_FOUND, CERR_IO_ERROR, CERR_EMPTY_FILE};
  // Collects the texts of all thirteen results, so a new result that borrowed another's words
  // would make the set smaller than the list.
  std::set<std::string> distinct;
  for (CapsResult result : all) distinct.insert(CapsResultDescription(result));
  EXPECT_EQ(distinct.size(), std::size(all));
  // The description is looked up by address as well: a copy with the right letters is unknown, and
  // so is null. Both get a fixed text and not a null pointer, so the answer can be printed as it
  // is.
  const char copy[] = "CERR_CORRUPT_DATA";
  EXPECT_EQ(std::string(CapsResultDescription(copy)), "not a result of the kit");
  EXPECT_EQ(std::string(CapsResultDescription(nullptr)), "not a result of the kit");
}

}  // namespace
