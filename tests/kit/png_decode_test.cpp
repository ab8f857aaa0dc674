// PNG sessions: every colour type and bit depth, alpha over the white background,
// interlacing, damage and size limits.
#include <gtest/gtest.h>

#include "counting_hooks.h"
#include "kit_render.h"
#include "support/crafted_images.h"

namespace kit_test {
namespace {

struct PngCase {
  const char* name;
  PngOptions options;
  // Colour of pixel (x, y) as written, and as the kit must show it (8 bits a channel).
  std::function<Rgb(std::uint32_t, std::uint32_t)> written;
  std::function<Rgb(std::uint32_t, std::uint32_t)> shown;
};

Rgb Grey(std::uint8_t level) { return Rgb{level, level, level}; }

// Grey levels a depth can hold exactly, in 8 bits.
std::function<Rgb(std::uint32_t, std::uint32_t)> GreyRamp(int depth) {
  return [depth](std::uint32_t x, std::uint32_t y) {
    int levels = 1 << depth;
    int level = static_cast<int>((x + y * 3) % levels);
    return Grey(static_cast<std::uint8_t>(level * 255 / (levels - 1)));
  };
}

const std::vector<Rgb> kColours = {kRed, kGreen, kBlue, kYellow, kWhite, kBlack, kMagenta, kCyan};

Rgb Colourful(std::uint32_t x, std::uint32_t y) { return kColours[(x / 3 + y / 2) % kColours.size()]; }

PngOptions Options(int colourType, int depth, bool interlaced = false) {
  PngOptions options;
  options.colourType = colourType;
  options.bitDepth = depth;
  options.interlaced = interlaced;
  return options;
}

PngOptions PaletteOptions(int depth, bool interlaced = false) {
  PngOptions options = Options(PNG_COLOR_TYPE_PALETTE, depth, interlaced);
  options.palette.assign(kColours.begin(), kColours.begin() + std::min<std::size_t>(kColours.size(), 1u << depth));
  return options;
}

Rgb PaletteColour(int depth, std::uint32_t x, std::uint32_t y) {
  std::size_t count = std::min<std::size_t>(kColours.size(), 1u << depth);
  return kColours[(x + y) % count];
}

PngOptions WithAlpha(PngOptions options) {
  options.alpha = [](std::uint32_t x, std::uint32_t) -> std::uint8_t { return x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : 128; };
  return options;
}

// Over white: alpha 0 shows white, 255 the colour, 128 halfway.
Rgb OverWhite(Rgb colour, int alpha) {
  auto mix = [alpha](int value) { return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255); };
  return Rgb{mix(colour.r), mix(colour.g), mix(colour.b)};
}

Rgb OverWhite(Rgb colour, std::uint32_t x) { return OverWhite(colour, x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : 128); }

// Grey images whose tRNS names the sample of one level: that level shows white.
PngCase TransparentGrey(const char* name, int depth, bool interlaced, std::uint8_t level) {
  PngOptions options = Options(PNG_COLOR_TYPE_GRAY, depth, interlaced);
  options.transparentGrey = level * ((1 << depth) - 1) / 255;
  auto written = GreyRamp(depth < 8 ? depth : 8);
  return {name, options, written, [written, level](std::uint32_t x, std::uint32_t y) {
            Rgb colour = written(x, y);
            return colour == Grey(level) ? kWhite : colour;
          }};
}

std::vector<PngCase> Cases() {
  std::vector<PngCase> cases;
  for (int depth : {8, 16}) {
    cases.push_back({depth == 8 ? "rgb8" : "rgb16", Options(PNG_COLOR_TYPE_RGB, depth), Colourful, Colourful});
    auto shownRgba = [](std::uint32_t x, std::uint32_t y) { return OverWhite(Colourful(x, y), x); };
    cases.push_back({depth == 8 ? "rgba8" : "rgba16", WithAlpha(Options(PNG_COLOR_TYPE_RGB_ALPHA, depth)), Colourful, shownRgba});
    auto greyOf = [](std::uint32_t x, std::uint32_t y) { return Grey(static_cast<std::uint8_t>((x * 16 + y) & 0xFF)); };
    auto shownGreyAlpha = [greyOf](std::uint32_t x, std::uint32_t y) { return OverWhite(greyOf(x, y), x); };
    cases.push_back({depth == 8 ? "greyalpha8" : "greyalpha16", WithAlpha(Options(PNG_COLOR_TYPE_GRAY_ALPHA, depth)), greyOf,
                     shownGreyAlpha});
  }
  const char* greyNames[] = {"", "grey1", "grey2", "", "grey4", "", "", "", "grey8"};
  for (int depth : {1, 2, 4, 8}) cases.push_back({greyNames[depth], Options(PNG_COLOR_TYPE_GRAY, depth), GreyRamp(depth), GreyRamp(depth)});
  cases.push_back({"grey16", Options(PNG_COLOR_TYPE_GRAY, 16), GreyRamp(8), GreyRamp(8)});
  const char* paletteNames[] = {"", "palette1", "palette2", "", "palette4", "", "", "", "palette8"};
  for (int depth : {1, 2, 4, 8}) {
    auto colour = [depth](std::uint32_t x, std::uint32_t y) { return PaletteColour(depth, x, y); };
    cases.push_back({paletteNames[depth], PaletteOptions(depth), colour, colour});
  }
  PngOptions transparent = PaletteOptions(2);
  transparent.paletteAlpha = {255, 0, 255, 255};  // the second entry, green, is transparent
  auto paletteColour = [](std::uint32_t x, std::uint32_t y) { return PaletteColour(2, x, y); };
  cases.push_back({"palette2transparent", transparent, paletteColour, [paletteColour](std::uint32_t x, std::uint32_t y) {
                     Rgb colour = paletteColour(x, y);
                     return colour == kGreen ? kWhite : colour;
                   }});
  // A tRNS shorter than the palette: the entries past it are opaque.
  PngOptions partial = PaletteOptions(4);
  partial.paletteAlpha = {0, 128, 255, 64};
  auto colour4 = [](std::uint32_t x, std::uint32_t y) { return PaletteColour(4, x, y); };
  cases.push_back({"palette4partlytransparent", partial, colour4, [partial, colour4](std::uint32_t x, std::uint32_t y) {
                     std::size_t index = (x + y) % 8;
                     return OverWhite(colour4(x, y), index < partial.paletteAlpha.size() ? partial.paletteAlpha[index] : 255);
                   }});
  cases.push_back(TransparentGrey("grey4transparent", 4, false, 85));
  cases.push_back(TransparentGrey("grey16transparent", 16, false, 40));
  cases.push_back(TransparentGrey("interlacedgrey2transparent", 2, true, 170));
  cases.push_back({"interlacedrgb8", Options(PNG_COLOR_TYPE_RGB, 8, true), Colourful, Colourful});
  cases.push_back({"interlacedpalette4", PaletteOptions(4, true), colour4, colour4});
  cases.push_back({"interlacedgreyalpha16", WithAlpha(Options(PNG_COLOR_TYPE_GRAY_ALPHA, 16, true)),
                   GreyRamp(8), [](std::uint32_t x, std::uint32_t y) { return OverWhite(GreyRamp(8)(x, y), x); }});
  return cases;
}

class PngCaseTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngCaseTest, EveryPixelArrivesAsWritten) {
  const std::uint32_t width = 37, height = 23;  // odd sizes: partial bytes and interlace passes
  Image image = Filled(width, height, GetParam().written);
  Bytes png = EncodePng(image, GetParam().options);
  Session session = OpenBytes(png, CAPS_FORMAT_PNG);
  ASSERT_TRUE(session);
  EXPECT_TRUE(HasSourceSize(session.get(), 37, 23));
  Target target(width, height);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      ASSERT_EQ(target.Word(x, y), To565(GetParam().shown(x, y))) << x << "," << y << " expected " << GetParam().shown(x, y)
                                                                   << " got " << target.At(x, y);
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, PngCaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

Image TopRedBottomBlue(std::uint32_t width, std::uint32_t height) {
  return Filled(width, height, [height](std::uint32_t, std::uint32_t y) { return y < height / 2 ? kRed : kBlue; });
}

TEST(PngTest, ATruncatedImageShowsItsRowsAndWhiteBelow) {
  Image noise = Filled(200, 200, [](std::uint32_t x, std::uint32_t y) {
    std::uint32_t value = (x * 2654435761u) ^ (y * 40503u);
    return Rgb{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16)};
  });
  Bytes png = EncodePng(noise);
  png.resize(png.size() / 3);
  Session session = OpenBytes(png, CAPS_FORMAT_PNG);
  ASSERT_TRUE(session);
  Target target(200, 200);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t x = 0; x < 200; ++x) ASSERT_EQ(target.Word(x, 2), To565(noise.At(x, 2)));
  for (std::uint32_t x = 0; x < 200; ++x) ASSERT_EQ(target.Word(x, 199), 0xFFFF);
}

TEST(PngTest, AnInterlacedImageCutShortShowsThePassesItHolds) {
  // Every eighth pixel of every eighth row (the first pass) red above, blue below;
  // noise elsewhere, so that the data is large.
  Image image = Filled(256, 256, [](std::uint32_t x, std::uint32_t y) {
    if (x % 8 == 0 && y % 8 == 0) return y < 128 ? kRed : kBlue;
    std::uint32_t noise = (x * 2654435761u) ^ (y * 40503u);
    return Rgb{static_cast<std::uint8_t>(noise), static_cast<std::uint8_t>(noise >> 8), static_cast<std::uint8_t>(noise >> 16)};
  });
  Bytes png = EncodePng(image, Options(PNG_COLOR_TYPE_RGB, 8, true));
  png.resize(png.size() * 2 / 3);
  Session session = OpenBytes(png, CAPS_FORMAT_PNG);
  ASSERT_TRUE(session);
  Target target(256, 256);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_EQ(target.At(0, 0), kRed);
  EXPECT_EQ(target.At(8, 200), kBlue);
}

TEST(PngTest, NoImageDataFailsTheRender) {
  Bytes png = EncodePng(TopRedBottomBlue(16, 16));
  png.resize(33 + 8);  // signature and header chunk, and a little more
  Session session = OpenBytes(png, CAPS_FORMAT_PNG);
  ASSERT_TRUE(session);
  Target target(16, 16);
  EXPECT_EQ(Render(session.get(), target), CERR_CORRUPT_DATA);
}

TEST(PngTest, ADamagedHeaderIsRefused) {
  Bytes png = EncodePng(TopRedBottomBlue(16, 16));
  png[20] ^= 1;  // the height, without mending the CRC
  CapsResult result = nullptr;
  EXPECT_FALSE(OpenBytes(png, CAPS_FORMAT_PNG, &result));
  EXPECT_EQ(result, CERR_CORRUPT_DATA);
  Bytes jpeg = EncodeJpeg(TopRedBottomBlue(16, 16));
  EXPECT_FALSE(OpenBytes(jpeg, CAPS_FORMAT_PNG, &result));
  EXPECT_EQ(result, CERR_CORRUPT_DATA);
}

TEST(PngTest, HugeDimensionsFailWhenTheSessionIsMade) {
  Bytes png = EncodePng(TopRedBottomBlue(16, 16));
  for (auto [width, height] : {std::pair{100000u, 100000u}, std::pair{30000u, 30000u}, std::pair{70000u, 10u}}) {
    SetPngSize(png, width, height);
    CapsResult result = nullptr;
    EXPECT_FALSE(OpenBytes(png, CAPS_FORMAT_PNG, &result));
    EXPECT_EQ(result, CERR_IMAGE_TOO_LARGE) << width << "x" << height;
  }
}

// A private chunk of `length` zero bytes after the header: a file that much larger.
void InsertPrivateChunk(Bytes& png, std::uint32_t length) {
  Bytes chunk(12 + std::size_t{length}, 0);
  for (int i = 0; i < 4; ++i) chunk[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  std::memcpy(&chunk[4], "prVt", 4);
  const std::uint32_t crc = PngChunkCrc(&chunk[4], 4 + std::size_t{length});
  for (int i = 0; i < 4; ++i) chunk[8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
}

// A render may inflate CAPS_MAX_PNG_INFLATE_RATIO times the file's size, or
// CAPS_PNG_INFLATE_FLOOR for a smaller file. A row of 4096 RGB pixels inflates to
// 12289 bytes; the data of these files ends after two rows, so that a render within
// the bound shows white below them at once.
TEST(PngTest, WhatARenderMayInflateIsBoundedByTheFilesSize) {
  constexpr std::uint64_t kRowBytes = 1 + 4096 * 3;
  constexpr std::uint32_t kPadding = 2 << 20;
  const Bytes small = EncodePng(TopRedBottomBlue(4096, 2));
  const auto floorRows = static_cast<std::uint32_t>(CAPS_PNG_INFLATE_FLOOR / kRowBytes);
  const std::uint64_t paddedSize = small.size() + 12 + kPadding;
  const auto ratioRows = static_cast<std::uint32_t>(CAPS_MAX_PNG_INFLATE_RATIO * paddedSize / kRowBytes);
  ASSERT_GT(ratioRows, floorRows + 1);
  ASSERT_LE(4096ull * (ratioRows + 1), CAPS_MAX_SOURCE_PIXELS);
  struct Case {
    std::uint32_t padding;
    std::uint32_t height;
    CapsResult expected;
  };
  for (const Case& c : {Case{0, floorRows, CERR_OK}, Case{0, floorRows + 1, CERR_IMAGE_TOO_LARGE},
                        Case{kPadding, ratioRows, CERR_OK}, Case{kPadding, ratioRows + 1, CERR_IMAGE_TOO_LARGE}}) {
    Bytes png = small;
    SetPngSize(png, 4096, c.height);
    if (c.padding) InsertPrivateChunk(png, c.padding);
    ASSERT_EQ(png.size(), small.size() + (c.padding ? paddedSize - small.size() : 0));
    Session session = OpenBytes(png, CAPS_FORMAT_PNG);
    ASSERT_TRUE(session);
    Target target(64, 64);
    EXPECT_STREQ(Render(session.get(), target), c.expected) << c.height << " rows, " << png.size() << " bytes";
    if (c.expected == CERR_OK) {
      EXPECT_EQ(target.Word(32, 63), 0xFFFF);
    }
  }
}

// An interlaced image is assembled from the passes that the target's size needs: to
// a target an eighth of its size or less, the first pass alone, an image 1/64 as large.
TEST(PngTest, AnInterlacedImageFarLargerThanItsTargetIsAssembledFromItsFirstPass) {
  Bytes png = EncodePng(TopRedBottomBlue(16, 16), Options(PNG_COLOR_TYPE_RGB, 8, true));
  SetPngSize(png, 16000, 8000);  // 384 MB assembled whole
  const CountingHooksInstalled hooks;
  {
    Session session = OpenBytes(png, CAPS_FORMAT_PNG);
    ASSERT_TRUE(session);
    CountingHooks::ResetPeak();
    Target target(64, 32);
    EXPECT_EQ(Render(session.get(), target), CERR_OK);
    EXPECT_LT(CountingHooks::PeakBytes(), 16000 * 8000 * 3 / 32);
  }
}

// The passes that a render reads count against what it may inflate: an interlaced
// 9000 x 9000 grey-alpha image of a few bytes is shown small from its first pass, but
// to a target that needs every pass it would inflate more than CAPS_PNG_INFLATE_FLOOR.
TEST(PngTest, AnInterlacedImageInflatesOnlyThePassesARenderReads) {
  Bytes png = EncodePng(TopRedBottomBlue(16, 16), WithAlpha(Options(PNG_COLOR_TYPE_GRAY_ALPHA, 8, true)));
  SetPngSize(png, 9000, 9000);
  ASSERT_GT(9000ull * 9000 * 2, CAPS_PNG_INFLATE_FLOOR);
  for (auto [side, expected] : {std::pair{64u, CERR_OK}, std::pair{2300u, CERR_IMAGE_TOO_LARGE}}) {
    Session session = OpenBytes(png, CAPS_FORMAT_PNG);
    ASSERT_TRUE(session);
    Target target(side, side);
    EXPECT_EQ(Render(session.get(), target), expected) << side;
  }
}

// 11000 x 11000 is within the pixel bound, but to a target of 3000 x 3000 an
// interlaced image is assembled whole: 363 MB, beyond the decoding memory bound (a
// file of 3 MiB may inflate that much).
TEST(PngTest, AnInterlacedImageTooLargeToAssembleFailsBeforeTheMemoryIsTaken) {
  Bytes png = EncodePng(TopRedBottomBlue(16, 16), Options(PNG_COLOR_TYPE_RGB, 8, true));
  SetPngSize(png, 11000, 11000);
  InsertPrivateChunk(png, 3 << 20);
  const CountingHooksInstalled hooks;
  {
    Session session = OpenBytes(png, CAPS_FORMAT_PNG);
    ASSERT_TRUE(session);
    CountingHooks::ResetPeak();
    Target target(3000, 3000);
    EXPECT_EQ(Render(session.get(), target), CERR_MEMORY_LIMIT_EXCEEDED);
    EXPECT_LT(CountingHooks::PeakBytes(), 1 << 20);
  }
}

// An interlaced picture assembled whole goes back a block a step once rendered.
TEST(PngTest, AnAssembledInterlacedPictureGoesBackOverSeveralSteps) {
  Bytes png = crafted_images::FlatPng(2400, true);  // 23 MB assembled
  const CountingHooksInstalled hooks;
  {
    Session session = OpenBytes(png, CAPS_FORMAT_PNG);
    ASSERT_TRUE(session);
    Target target(1600, 1600);  // too large for fewer passes
    SteppedMemory memory = RenderCountingReleases(session.get(), target.Raw());
    EXPECT_EQ(memory.result, CRES_TASK_COMPLETE);
    EXPECT_GT(memory.peak, 2400 * 2400 * 4);
    EXPECT_LT(memory.largestRelease, 2 << 20);
  }
}

// Shrunk from fewer passes, a smooth picture looks as it does decoded whole.
TEST(PngTest, AnInterlacedImageShrunkFromItsFirstPassesMatchesThePlainOne) {
  Image image = Filled(512, 384, [](std::uint32_t x, std::uint32_t y) {
    return Rgb{static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y * 2 / 3), static_cast<std::uint8_t>((x + y) / 4)};
  });
  Bytes plainPng = EncodePng(image);
  Bytes interlacedPng = EncodePng(image, Options(PNG_COLOR_TYPE_RGB, 8, true));
  for (std::uint32_t side : {16u, 40u, 100u, 200u}) {
    Target plain(side, side * 3 / 4), interlaced(side, side * 3 / 4);
    Session plainSession = OpenBytes(plainPng, CAPS_FORMAT_PNG);
    Session interlacedSession = OpenBytes(interlacedPng, CAPS_FORMAT_PNG);
    ASSERT_TRUE(plainSession && interlacedSession);
    ASSERT_EQ(Render(plainSession.get(), plain), CERR_OK);
    ASSERT_EQ(Render(interlacedSession.get(), interlaced), CERR_OK);
    int largest = 0;
    for (std::uint32_t y = 0; y < side * 3 / 4; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        Rgb a = plain.At(x, y), b = interlaced.At(x, y);
        largest = std::max({largest, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      }
    }
    // A pixel of the coarsest grid stands for up to 8 source pixels: 4 levels of the
    // steepest ramp, plus the RGB565 step.
    EXPECT_LE(largest, 16) << side;
  }
}

}  // namespace
}  // namespace kit_test
