// GIF sessions: the first image on its logical screen, transparency, interlacing,
// damage and size limits.
#include <gtest/gtest.h>

#include "counting_hooks.h"
#include "kit_render.h"
#include "support/crafted_images.h"

namespace kit_test {
namespace {

// Pictures are encoded to GIF bytes, sometimes patched or cut, then opened and rendered at the
// size of the logical screen so that pixels can be compared exactly. The parameterised tests run
// once with sequential and once with interlaced rows. Refusals are checked at opening. The last
// two tests render a large interlaced picture with counting memory hooks installed, to check how
// much is held at once and how gradually it is given back.
Image Pattern(std::uint32_t width, std::uint32_t height) {
  // White is left out because it stands for missing and transparent areas; a pixel never drawn
  // cannot pass for part of the pattern.
  const std::vector<Rgb> colours = {kRed, kGreen, kBlue, kYellow, kBlack, kMagenta, kCyan};
  return Filled(width, height, [&](std::uint32_t x, std::uint32_t y) { return colours[(x / 2 + y) % colours.size()]; });
}

class GifInterlaceTest : public ::testing::TestWithParam<bool> {};

TEST_P(GifInterlaceTest, EveryPixelArrivesAsWritten) {
  Image image = Pattern(41, 27);
  GifOptions options;
  options.interlaced = GetParam();
  Bytes gif = EncodeGif(image, options);
  Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
  ASSERT_TRUE(session);
  Target target(41, 27);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, image));
}

TEST_P(GifInterlaceTest, ACutShortImageShowsWhatArrived) {
  // Noise keeps the compressed data spread over the rows. In a flat picture few bytes cover many
  // rows, and half the file could reach much further down.
  Image image = Filled(256, 256, [](std::uint32_t x, std::uint32_t y) {
    std::uint32_t noise = (x * 2654435761u) ^ (y * 40503u);
    return (noise >> 13) % 2 ? kRed : kBlue;
  });
  GifOptions options;
  options.interlaced = GetParam();
  Bytes gif = EncodeGif(image, options);
  // Interlaced, the first three passes hold the 128 even rows and the last pass the odd ones,
  // ending with row 255, so half the data does not reach it.
  gif.resize(gif.size() / 2);
  Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
  ASSERT_TRUE(session);
  Target target(256, 256);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // Row 0 comes first either way; the last row is in the last pass or at the end.
  for (std::uint32_t x = 0; x < 256; ++x) ASSERT_EQ(target.At(x, 0), image.At(x, 0)) << x;
  for (std::uint32_t x = 0; x < 256; ++x) ASSERT_EQ(target.At(x, 255), kWhite) << x;
}

INSTANTIATE_TEST_SUITE_P(Layouts, GifInterlaceTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "interlaced" : "sequential"; });

TEST(GifTest, TheScreenAroundTheImageAndTransparentPixelsAreWhite) {
  Image image = Filled(20, 10, [](std::uint32_t x, std::uint32_t) { return x < 10 ? kRed : kBlue; });
  GifOptions options;
  options.screenWidth = 40;
  options.screenHeight = 30;
  options.left = 10;
  options.top = 5;
  options.transparentIndex = 1;  // blue, the second colour found
  Bytes gif = EncodeGif(image, options);
  Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
  ASSERT_TRUE(session);
  EXPECT_TRUE(HasSourceSize(session.get(), 40, 30));
  Target target(40, 30);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 40; ++x) {
      bool inImage = x >= 10 && x < 30 && y >= 5 && y < 15;
      // The image covers columns 10 to 29 and rows 5 to 14. Its red half ends before column 20;
      // the blue half is transparent and shows white like the screen around it.
      Rgb expected = inImage && x < 20 ? kRed : kWhite;
      ASSERT_EQ(target.At(x, y), expected) << x << "," << y;
    }
}

TEST(GifTest, AScreenWithoutASizeTakesTheImagesExtent) {
  Image image = Pattern(12, 10);
  GifOptions options;
  options.left = 4;
  options.top = 2;
  Bytes gif = EncodeGif(image, options);
  // The screen's width and height are two little-endian words right after the six-byte signature.
  // The extent then comes from offset plus size: 4 + 12 = 16 wide and 2 + 10 = 12 high.
  gif[6] = gif[7] = gif[8] = gif[9] = 0;  // logical screen 0 x 0
  Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
  ASSERT_TRUE(session);
  EXPECT_TRUE(HasSourceSize(session.get(), 16, 12));
  Target target(16, 12);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_EQ(target.At(0, 0), kWhite);
  EXPECT_EQ(target.At(4, 2), image.At(0, 0));
  // The screen's last pixel is the image's last pixel, (15 - 4, 11 - 2).
  EXPECT_EQ(target.At(15, 11), image.At(11, 9));
}

TEST(GifTest, OnlyTheFirstImageIsShown) {
  Image image = Pattern(16, 16);
  GifOptions options;
  options.secondImage = true;
  Bytes gif = EncodeGif(image, options);
  Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
  ASSERT_TRUE(session);
  Target target(16, 16);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, image));
}

TEST(GifTest, HugeScreensAndImagesAreRefused) {
  Bytes gif = EncodeGif(Pattern(16, 16));
  // Only the screen is enlarged; the image stays 16 x 16, so the screen's size alone is enough for
  // the refusal.
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // 65535 x 65535
  CapsResult result = nullptr;
  EXPECT_FALSE(OpenBytes(gif, CAPS_FORMAT_GIF, &result));
  EXPECT_EQ(result, CERR_IMAGE_TOO_LARGE);
}

TEST(GifTest, DataThatIsNoGifIsRefused) {
  Bytes png = EncodePng(Pattern(16, 16));
  Bytes headerOnly = EncodeGif(Pattern(16, 16));
  // Thirteen bytes are the signature and the screen descriptor, with no colour table or image
  // after them.
  headerOnly.resize(13);
  for (const Bytes* bytes : std::vector<const Bytes*>{&png, &headerOnly}) {
    CapsResult result = nullptr;
    EXPECT_FALSE(OpenBytes(*bytes, CAPS_FORMAT_GIF, &result));
    EXPECT_EQ(result, CERR_CORRUPT_DATA);
  }
}

// To a target of a sixteenth of its height or less, an interlaced image is assembled
// from its first pass: every eighth line, the rest of the data left unread.
TEST(GifTest, AnInterlacedImageFarTallerThanItsTargetIsAssembledFromItsFirstPass) {
  Bytes gif = crafted_images::FlatInterlacedGif(4000);
  const CountingHooksInstalled hooks;
  {
    Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
    ASSERT_TRUE(session);
    // Forgets any peak reached while opening; what the session still holds remains in the count.
    CountingHooks::ResetPeak();
    // 4000 lines onto 64 is a ratio of 62.5, well beyond sixteen.
    Target target(64, 64);
    EXPECT_EQ(RenderStepped(session.get(), target), CERR_OK);
    EXPECT_PRED3(Near, target.At(32, 32), (Rgb{200, 100, 50}), 8);
    EXPECT_PRED3(Near, target.At(63, 63), (Rgb{200, 100, 50}), 8);
    // At a byte a pixel the whole picture takes 16,000,000 bytes, while the first pass has 500
    // lines, or 2,000,000. The limit of 4,000,000 lies between the two.
    EXPECT_LT(CountingHooks::PeakBytes(), 4000 * 4000 / 4);
  }
}

// An interlaced picture assembled whole goes back a block a step once rendered.
TEST(GifTest, AnAssembledInterlacedPictureGoesBackOverSeveralSteps) {
  Bytes gif = crafted_images::FlatInterlacedGif(4000);  // 16 MB assembled
  const CountingHooksInstalled hooks;
  {
    Session session = OpenBytes(gif, CAPS_FORMAT_GIF);
    ASSERT_TRUE(session);
    // A ratio of 2 is far below sixteen, so the first pass does not suffice and the picture is
    // assembled whole.
    Target target(64, 2000);  // every line is needed
    SteppedMemory memory = RenderCountingReleases(session.get(), target.Raw());
    EXPECT_EQ(memory.result, CRES_TASK_COMPLETE);
    EXPECT_GT(memory.peak, 4000 * 4000);
    // At under 2,097,152 bytes a step, 16,000,000 bytes need at least eight steps. Ending the task
    // counts as a step too, so a large block left for its end would fail here.
    EXPECT_LT(memory.largestRelease, 2 << 20);
  }
}

}  // namespace
}  // namespace kit_test
