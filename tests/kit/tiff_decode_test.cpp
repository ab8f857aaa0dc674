// TIFF sessions from memory and from files: strips and tiles, alpha, damage.
#include <gtest/gtest.h>

#include "kit_render.h"
#include "support/temp_root.h"

namespace kit_test {
namespace {

Image Pattern(std::uint32_t width, std::uint32_t height) {
  const std::vector<Rgb> colours = {kRed, kGreen, kBlue, kYellow, kWhite, kBlack, kMagenta, kCyan};
  return Filled(width, height, [&](std::uint32_t x, std::uint32_t y) { return colours[(x / 5 + y / 3) % colours.size()]; });
}

struct TiffCase {
  const char* name;
  TiffOptions options;
};

class TiffCaseTest : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffCaseTest, EveryPixelArrivesAsWritten) {
  Image image = Pattern(45, 37);
  Bytes tiff = EncodeTiff(image, GetParam().options);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  std::int32_t width = 0, height = 0;
  ASSERT_EQ(CapsSessionGetSourceSize(session.get(), &width, &height), CERR_OK);
  EXPECT_EQ(width, 45);
  EXPECT_EQ(height, 37);
  Target target(45, 37);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 37; ++y)
    for (std::uint32_t x = 0; x < 45; ++x) ASSERT_EQ(target.At(x, y), image.At(x, y)) << x << "," << y;
}

TiffOptions Layout(bool tiled, std::uint16_t compression, std::uint32_t rowsPerStrip = 8) {
  TiffOptions options;
  options.tiled = tiled;
  options.compression = compression;
  options.rowsPerStrip = rowsPerStrip;
  return options;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffCaseTest,
                         ::testing::Values(TiffCase{"stripsLzw", Layout(false, COMPRESSION_LZW)},
                                           TiffCase{"stripsNone", Layout(false, COMPRESSION_NONE, 5)},
                                           TiffCase{"oneStripDeflate", Layout(false, COMPRESSION_ADOBE_DEFLATE, 37)},
                                           TiffCase{"tiles", Layout(true, COMPRESSION_LZW)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiffTest, AlphaIsCompositedOverWhite) {
  Image red = Filled(16, 4, [](std::uint32_t, std::uint32_t) { return kRed; });
  TiffOptions options;
  options.alpha = true;
  options.alphaOf = [](std::uint32_t x, std::uint32_t) -> std::uint8_t { return x < 8 ? 0 : 255; };
  Bytes tiff = EncodeTiff(red, options);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  Target target(16, 4);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_EQ(target.At(2, 1), kWhite);
  EXPECT_EQ(target.At(12, 1), kRed);
}

TEST(TiffTest, ACutShortFileKeepsTheStripsItHolds) {
  Image image = Filled(64, 64, [](std::uint32_t x, std::uint32_t y) {
    std::uint32_t noise = (x * 2654435761u) ^ (y * 40503u);
    return Rgb{static_cast<std::uint8_t>(noise), static_cast<std::uint8_t>(noise >> 8), static_cast<std::uint8_t>(noise >> 16)};
  });
  // Uncompressed strips of 8 rows; libtiff writes the directory after the strips,
  // so cut the strips out at their end instead of the file's.
  Bytes tiff = EncodeTiff(image, Layout(false, COMPRESSION_NONE));
  std::size_t stripBytes = 64 * 3 * 8;
  std::fill(tiff.begin() + 8 + static_cast<std::ptrdiff_t>(stripBytes * 6), tiff.begin() + 8 + static_cast<std::ptrdiff_t>(stripBytes * 8), 0);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  Target target(64, 64);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(target.Word(x, 3), To565(image.At(x, 3)));
}

TEST(TiffTest, DataThatIsNoTiffIsRefused) {
  Bytes png = EncodePng(Pattern(8, 8));
  Bytes cut = EncodeTiff(Pattern(8, 8));
  cut.resize(6);
  for (const Bytes* bytes : std::vector<const Bytes*>{&png, &cut}) {
    CapsResult result = nullptr;
    EXPECT_FALSE(OpenBytes(*bytes, CAPS_FORMAT_TIFF, &result));
    EXPECT_EQ(result, CERR_CORRUPT_DATA);
  }
}

class TiffFileTest : public TempRootTest {};

TEST_F(TiffFileTest, DecodesFromAFile) {
  Image image = Pattern(30, 20);
  Bytes tiff = EncodeTiff(image);
  WriteDeviceFile(u"\\Scans\\page.tif", std::string_view(reinterpret_cast<const char*>(tiff.data()), tiff.size()));
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromFile(u"\\Scans\\page.tif", CAPS_FORMAT_TIFF, &raw), CERR_OK);
  Session session(raw);
  Target target(30, 20);
  ASSERT_EQ(RenderStepped(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) ASSERT_EQ(target.At(x, y), image.At(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace kit_test
