// WBMP sessions: type 0 pictures, multi-byte sizes, truncation and other types.
#include <gtest/gtest.h>

#include "kit_render.h"

namespace kit_test {
namespace {

// Encodes black and white pictures as WBMP, opens them as sessions and compares the render with
// the source, then does the same with cut data and with altered headers that must be refused.
// Truncated rows are tolerated and shown white, while a header without any pixel data is an error.
Image Checks(std::uint32_t width, std::uint32_t height) {
  return Filled(width, height, [](std::uint32_t x, std::uint32_t y) { return (x / 3 + y / 2) % 2 ? kWhite : kBlack; });
}

TEST(WbmpTest, EveryPixelArrivesAsWritten) {
  // 200 needs two bytes as a multi-byte integer; 13 leaves a partial byte a row.
  for (auto [width, height] : {std::pair{13u, 7u}, std::pair{200u, 130u}}) {
    Image image = Checks(width, height);
    Bytes wbmp = EncodeWbmp(image);
    Session session = OpenBytes(wbmp, CAPS_FORMAT_WBMP);
    ASSERT_TRUE(session);
    EXPECT_TRUE(HasSourceSize(session.get(), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)));
    Target target(width, height);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    EXPECT_TRUE(Shows(target, image));
  }
}

TEST(WbmpTest, RowsTheFileLacksAreWhite) {
  Image black = Filled(16, 8, [](std::uint32_t, std::uint32_t) { return kBlack; });
  Bytes wbmp = EncodeWbmp(black);
  wbmp.resize(wbmp.size() - 3);  // the last row (two bytes) and half the row before
  Session session = OpenBytes(wbmp, CAPS_FORMAT_WBMP);
  ASSERT_TRUE(session);
  Target target(16, 8);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // A row of 16 pixels takes two bytes, so 13 of the 16 data bytes remain: rows 0 to 5 and the
  // left byte of row 6. The black to white edge therefore lies between x 7 and 8.
  EXPECT_EQ(target.At(7, 6), kBlack);
  EXPECT_EQ(target.At(8, 6), kWhite);
  EXPECT_EQ(target.At(0, 7), kWhite);
  EXPECT_EQ(target.At(15, 7), kWhite);
}

TEST(WbmpTest, OtherTypesAndDamagedHeadersAreRefused) {
  Bytes good = EncodeWbmp(Checks(16, 8));
  struct Case {
    const char* name;
    Bytes bytes;
    CapsResult expected;
  };
  // The edits below rely on a four-byte header: type, fixed header, width, height. Width 16 and
  // height 8 are under 128, so each fits one byte.
  Bytes type1 = good;
  type1[0] = 1;
  Bytes extended = good;
  extended[1] = 0x80;
  Bytes zeroWidth = good;
  zeroWidth[2] = 0;
  Bytes endless{0, 0, 0x81, 0x81, 0x81, 0x81, 0x01, 0x08};
  // 0x84 0x80 0x00 is 4 * 128 * 128 = 65536. Only one pixel byte follows, yet the size, not the
  // missing data, must decide the result.
  Bytes huge{0, 0, 0x84, 0x80, 0x00, 0x84, 0x80, 0x00, 0xFF};  // 65536 x 65536
  Bytes noPixels(good.begin(), good.begin() + 4);
  const Case cases[] = {
      {"type 1", type1, CERR_UNSUPPORTED_IMAGE},         {"extension headers", extended, CERR_UNSUPPORTED_IMAGE},
      {"zero width", zeroWidth, CERR_CORRUPT_DATA},      {"overlong size", endless, CERR_CORRUPT_DATA},
      {"huge", huge, CERR_IMAGE_TOO_LARGE},              {"no pixels", noPixels, CERR_CORRUPT_DATA},
  };
  for (const Case& c : cases) {
    CapsResult result = nullptr;
    EXPECT_FALSE(OpenBytes(c.bytes, CAPS_FORMAT_WBMP, &result)) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace kit_test
