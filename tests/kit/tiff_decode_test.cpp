// TIFF sessions from memory and from files: strips and tiles, alpha, damage.
#include <gtest/gtest.h>

#include "kit_render.h"
#include "support/temp_root.h"

namespace kit_test {
namespace {

// Checks TIFF decoding end to end: a picture built in memory is encoded with the layout under
// test, opened as a session, rendered into a target of the source's size and compared with the
// source. The refusal test stops at the open call, and the last test opens its session from a
// file. The helper here fills blocks 5 wide and 3 high, moving one colour on at each step right or
// down, so a shifted or swapped strip or tile shows up as wrong colours.
Image Pattern(std::uint32_t width, std::uint32_t height) {
  const std::vector<Rgb> colours = {kRed, kGreen, kBlue, kYellow, kWhite, kBlack, kMagenta, kCyan};
  return Filled(width, height, [&](std::uint32_t x, std::uint32_t y) { return colours[(x / 5 + y / 3) % colours.size()]; });
}

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// and hold only letters, digits and underscores, or googletest rejects the suite.
struct TiffCase {
  const char* name;
  TiffOptions options;
};

class TiffCaseTest : public ::testing::TestWithParam<TiffCase> {};

// 45 and 37 are not multiples of 16, the unit of TIFF tile sizes, so the tiled cases have tiles
// that reach past the right and bottom edges; none of that padding may appear in the target.
TEST_P(TiffCaseTest, EveryPixelArrivesAsWritten) {
  Image image = Pattern(45, 37);
  Bytes tiff = EncodeTiff(image, GetParam().options);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  EXPECT_TRUE(HasSourceSize(session.get(), 45, 37));
  Target target(45, 37);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, image));
}

TiffOptions Layout(bool tiled, std::uint16_t compression, std::uint32_t rowsPerStrip = 8) {
  TiffOptions options;
  options.tiled = tiled;
  options.compression = compression;
  options.rowsPerStrip = rowsPerStrip;
  return options;
}

// Rgb holds 8-bit levels, so both 16-bit cases pass only if the wider samples come back down to
// the level they were written from.
TiffOptions Depth16(bool tiled) {
  TiffOptions options = Layout(tiled, COMPRESSION_LZW);
  options.bitsPerSample = 16;
  return options;
}

// The 37 rows split differently in each strip case: by 8 they give four full strips and one of 5
// rows, by 5 seven full strips and one of 2, and by 37 a single strip.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffCaseTest,
                         ::testing::Values(TiffCase{"stripsLzw", Layout(false, COMPRESSION_LZW)},
                                           TiffCase{"stripsNone", Layout(false, COMPRESSION_NONE, 5)},
                                           TiffCase{"oneStripDeflate", Layout(false, COMPRESSION_ADOBE_DEFLATE, 37)},
                                           TiffCase{"tiles", Layout(true, COMPRESSION_LZW)},
                                           TiffCase{"sixteenBitStrips", Depth16(false)},
                                           TiffCase{"sixteenBitTiles", Depth16(true)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Grey, min-is-white and palette images: the grey levels and colours as written.
TEST(TiffTest, GreyAndPaletteImagesKeepTheirLevels) {
  Image grey = Filled(40, 12, [](std::uint32_t x, std::uint32_t y) {
    // The mask wraps the ramp: the first row runs from 0 to 234, and the last pixel (39, 11) gives
    // 454, stored as 198.
    std::uint8_t level = static_cast<std::uint8_t>((x * 6 + y * 20) & 0xFF);
    return Rgb{level, level, level};
  });
  // Both passes expect the same picture. Min-is-white stores black as the highest sample, so a
  // decoder that ignored the tag would show a negative.
  for (std::uint16_t photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE}) {
    TiffOptions options;
    options.photometric = photometric;
    Bytes tiff = EncodeTiff(grey, options);
    Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
    ASSERT_TRUE(session);
    Target target(40, 12);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    EXPECT_TRUE(Shows(target, grey)) << photometric;
  }
  // The pattern has at most eight colours, so a palette can hold them exactly and the comparison
  // needs no allowance for quantising.
  Image colours = Pattern(30, 14);
  TiffOptions palette;
  palette.photometric = PHOTOMETRIC_PALETTE;
  Bytes tiff = EncodeTiff(colours, palette);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  Target target(30, 14);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, colours));
}

// Rows stored bottom first, in strips of 8 with a partial strip at the end.
TEST(TiffTest, AFileThatStoresTheBottomRowFirstShowsTheRightWayUp) {
  // 19 rows make strips of 8, 8 and 3. Stored bottom first, strip 0 holds picture rows 18 to 11,
  // strip 1 rows 10 to 3, and the short strip the top rows 2 to 0.
  Image image = Pattern(21, 19);
  TiffOptions options;
  options.orientation = ORIENTATION_BOTLEFT;
  Bytes tiff = EncodeTiff(image, options);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  Target target(21, 19);
  ASSERT_EQ(RenderStepped(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, image));
}

TEST(TiffTest, AlphaIsCompositedOverWhiteInStripsAndTiles) {
  Image red = Filled(32, 16, [](std::uint32_t, std::uint32_t) { return kRed; });
  for (bool tiled : {false, true}) {
    TiffOptions options;
    options.tiled = tiled;
    options.alpha = true;
    // Three vertical bands: clear for x 0 to 7, half for 8 to 15, opaque from 16. The probes at x
    // 2, 12 and 20 each lie inside one band.
    options.alphaOf = [](std::uint32_t x, std::uint32_t) -> std::uint8_t { return x < 8 ? 0 : x < 16 ? 128 : 255; };
    Bytes tiff = EncodeTiff(red, options);
    Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
    ASSERT_TRUE(session);
    Target target(32, 16);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    EXPECT_EQ(target.At(2, 1), kWhite) << tiled;
    // Red at alpha 128 over white leaves 255 - 128 = 127 in green and blue. The tolerance of 8
    // covers the coarser steps of a 565 target.
    EXPECT_PRED3(Near, target.At(12, 1), (Rgb{255, 127, 127}), 8) << tiled;
    EXPECT_EQ(target.At(20, 1), kRed) << tiled;
  }
}

// A damaged strip ends the picture there: the strips before it are shown.
TEST(TiffTest, ADamagedStripKeepsTheStripsBeforeIt) {
  Image image = Filled(64, 64, [](std::uint32_t x, std::uint32_t y) {
    std::uint32_t noise = (x * 2654435761u) ^ (y * 40503u);
    return Rgb{static_cast<std::uint8_t>(noise), static_cast<std::uint8_t>(noise >> 8), static_cast<std::uint8_t>(noise >> 16)};
  });
  Bytes tiff = EncodeTiff(image, Layout(false, COMPRESSION_LZW, 8));
  // Find the fifth strip with libtiff and fill it with bytes that are no LZW code stream.
  char path[] = "/tmp/kit-tiff-read-XXXXXX";
  int descriptor = mkstemp(path);
  ASSERT_EQ(write(descriptor, tiff.data(), tiff.size()), static_cast<ssize_t>(tiff.size()));
  close(descriptor);
  TIFF* reader = TIFFOpen(path, "r");
  ASSERT_NE(reader, nullptr);
  // Strip numbers start at 0, so 4 is the fifth strip, rows 32 to 39. The file serves only this
  // lookup; the damage goes into the bytes in memory.
  const std::uint64_t offset = TIFFGetStrileOffset(reader, 4);
  const std::uint64_t length = TIFFGetStrileByteCount(reader, 4);
  TIFFClose(reader);
  std::remove(path);
  // The strip keeps its length, so the directory and the offsets of the other strips still hold.
  std::fill(tiff.begin() + static_cast<std::ptrdiff_t>(offset), tiff.begin() + static_cast<std::ptrdiff_t>(offset + length), 0xFF);
  Session session = OpenBytes(tiff, CAPS_FORMAT_TIFF);
  ASSERT_TRUE(session);
  Target target(64, 64);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // Rows 0, 7, 14, 21 and 28 touch each of the four strips before the damage.
  for (std::uint32_t y = 0; y < 32; y += 7)
    for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(target.Word(x, y), To565(image.At(x, y))) << x << "," << y;
  // Row 63 belongs to the last strip, which is intact, yet it stays white: decoding does not
  // resume after the damaged strip.
  EXPECT_EQ(target.At(10, 63), kWhite);
}

TEST(TiffTest, DataThatIsNoTiffIsRefused) {
  Bytes png = EncodePng(Pattern(8, 8));
  Bytes cut = EncodeTiff(Pattern(8, 8));
  // A classic TIFF header has 8 bytes, so 6 bytes end inside the offset of the first directory.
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
  // The length is passed explicitly because TIFF data contains zero bytes, where a view made from
  // the pointer alone would end.
  WriteDeviceFile(u"\\Scans\\page.tif", std::string_view(reinterpret_cast<const char*>(tiff.data()), tiff.size()));
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromFile(u"\\Scans\\page.tif", CAPS_FORMAT_TIFF, &raw), CERR_OK);
  Session session(raw);
  Target target(30, 20);
  ASSERT_EQ(RenderStepped(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, image));
}

}  // namespace
}  // namespace kit_test
