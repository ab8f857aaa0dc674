// dravik::Image: loading in-memory BMPs (the service's 16-bit RGB565 form, 24 and
// 32 bits) and RGB565 pixels, refusing damaged blocks and sizes past the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/dravik/Image.h"
#include "support/debug_capture.h"
#include "support/test_images.h"

namespace {

using test_images::Bytes;
using test_images::Rgb565Of;
using test_images::Rgb565Pattern;

// Writes the lowest `size` bytes of `value`, low byte first: 0x07E0 with size 2 becomes E0 07.
// Nothing checks the range, so `at + size` must lie within `bytes`.
void PutLe(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The album service's picture form: RGB565 with BI_BITFIELDS behind a 66-byte
// header, colours used 3, rows bottom-up, each padded to four bytes with `padding`.
Bytes ServiceBmp(std::uint32_t width, std::uint32_t height, const std::vector<std::uint16_t>& topDownPixels,
                 std::uint8_t padding = 0xEE) {
  // Rounds the two-byte pixels of a row up to a multiple of four: width 3 gives 6 and then 8,
  // width 4 stays at 8, width 17 gives 34 and then 36.
  const std::uint32_t rowBytes = (2 * width + 3) / 4 * 4;
  // The whole block starts as `padding`, and the row ends that no pixel overwrites keep it. A
  // reader that mistakes them for pixels shows up as a wrong colour.
  Bytes bmp(66 + rowBytes * height, padding);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe(bmp, 2, 66 + rowBytes * height, 4);
  PutLe(bmp, 6, 0, 4);
  // The pixels start after 14 bytes of file header, 40 of info header and three 4-byte masks: 14 +
  // 40 + 12 = 66.
  PutLe(bmp, 10, 66, 4);
  PutLe(bmp, 14, 40, 4);
  PutLe(bmp, 18, width, 4);
  PutLe(bmp, 22, height, 4);
  PutLe(bmp, 26, 1, 2);
  PutLe(bmp, 28, 16, 2);
  // Compression 3 is BI_BITFIELDS: the masks at 54, 58 and 62 say where red, green and blue lie.
  PutLe(bmp, 30, 3, 4);
  PutLe(bmp, 34, rowBytes * height, 4);
  PutLe(bmp, 38, 0, 4);
  PutLe(bmp, 42, 0, 4);
  PutLe(bmp, 46, 3, 4);
  PutLe(bmp, 50, 0, 4);
  PutLe(bmp, 54, 0xF800, 4);
  PutLe(bmp, 58, 0x07E0, 4);
  PutLe(bmp, 62, 0x001F, 4);
  // The source runs top-down and the file bottom-up, so row y goes to file row height - 1 - y. For
  // 3 x 2 pixels, row 0 starts at 66 + 8 = 74 and row 1 at 66.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      PutLe(bmp, 66 + (height - 1 - y) * rowBytes + 2 * x, topDownPixels[y * width + x], 2);
  return bmp;
}

bool Load(dravik::Image& image, const Bytes& bytes) {
  return image.LoadMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Checks each pixel through GetPixel and through the raw array, which must be top-down and without
// row padding: at width 3, index 4 is x = 1, y = 1. The ASSERTs leave just this helper, so the
// calling test goes on after a failure.
void ExpectPixels(const dravik::Image& image, std::uint32_t width, const std::vector<std::uint16_t>& expected) {
  ASSERT_EQ(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    ASSERT_EQ(image.GetPixel(x, y), expected[i]) << "first differing pixel (" << x << ", " << y << ")";
    ASSERT_EQ(image.Pixels()[i], expected[i]);
  }
}

TEST(DravikImageTest, AFreshImageIsEmpty) {
  dravik::Image image;
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.Pixels(), nullptr);
  // There is no pixel buffer to read, so the answer has to be 0 and not an access through the null
  // pointer.
  EXPECT_EQ(image.GetPixel(0, 0), 0);
}

TEST(DravikImageTest, TheServicePictureFormReadsBackPixelForPixel) {
  // Odd widths have padded rows; the padding must not leak into the pixels.
  for (auto [width, height] : {std::pair{3u, 2u}, std::pair{4u, 4u}, std::pair{1u, 5u}, std::pair{17u, 9u}}) {
    const auto pixels = Rgb565Pattern(width, height);
    Bytes bmp = ServiceBmp(width, height, pixels);
    dravik::Image image;
    ASSERT_TRUE(Load(image, bmp)) << width << " x " << height;
    EXPECT_EQ(image.GetWidth(), static_cast<int>(width));
    EXPECT_EQ(image.GetHeight(), static_cast<int>(height));
    ExpectPixels(image, width, pixels);
  }
}

TEST(DravikImageTest, KeepsItsOwnCopyOfTheBlock) {
  const auto pixels = Rgb565Pattern(4, 3);
  Bytes bmp = ServiceBmp(4, 3, pixels);
  dravik::Image image;
  ASSERT_TRUE(Load(image, bmp));
  // Overwriting comes before freeing: freed memory may keep its old bytes, and shrink_to_fit is a
  // request the library may ignore. With zeros in place, an image that still pointed into the
  // block would show wrong pixels.
  std::fill(bmp.begin(), bmp.end(), 0);
  bmp.clear();
  bmp.shrink_to_fit();
  ExpectPixels(image, 4, pixels);
}

TEST(DravikImageTest, ReadsTwentyFourAndThirtyTwoBitPictures) {
  const test_images::Image source = test_images::Quadrants(6, 4);
  // One expected list serves every case, including the 555 form with its five bits of green. The
  // source's colours therefore have to come out as the same RGB565 values from each depth.
  const std::vector<std::uint16_t> expected = Rgb565Of(source);
  struct Case {
    const char* name;
    test_images::BmpOptions options;
  };
  const Case cases[] = {
      {"24-bit", {}},
      {"24-bit top-down", test_images::With<test_images::BmpOptions>([](auto& o) { o.topDown = true; })},
      {"32-bit", test_images::With<test_images::BmpOptions>([](auto& o) { o.bitsPerPixel = 32; })},
      {"32-bit bit fields", test_images::With<test_images::BmpOptions>([](auto& o) {
         o.bitsPerPixel = 32;
         o.bitfields = true;
         o.masks[0] = 0xFF0000;
         o.masks[1] = 0xFF00;
         o.masks[2] = 0xFF;
       })},
      {"16-bit 555", test_images::With<test_images::BmpOptions>([](auto& o) { o.bitsPerPixel = 16; })},
  };
  for (const Case& c : cases) {
    dravik::Image image;
    ASSERT_TRUE(Load(image, test_images::EncodeBmp(source, c.options))) << c.name;
    ASSERT_EQ(image.GetWidth(), 6) << c.name;
    ASSERT_EQ(image.GetHeight(), 4) << c.name;
    ExpectPixels(image, 6, expected);
  }
}

TEST(DravikImageTest, APictureWithoutRowsLoadsEmpty) {
  dravik::Image image;
  // A real picture is loaded first, so the zero sizes below show that the load without rows
  // replaced it. That second block is the 66-byte header alone.
  ASSERT_TRUE(Load(image, ServiceBmp(4, 4, Rgb565Pattern(4, 4))));
  EXPECT_TRUE(Load(image, ServiceBmp(256, 0, {})));
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
}

TEST(DravikImageTest, DamagedBlocksAreRefusedAndLeaveTheImageEmpty) {
  const Bytes good = ServiceBmp(8, 8, Rgb565Pattern(8, 8));
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Each entry spoils one thing in a block of 66 + 8 * 16 = 194 bytes. The 16000 x 16000 case has
  // sides under the 16384 limit but would need 512,000,000 pixel bytes, so it must fail on the
  // block's length. The lowest height, 0x80000000, is the 32-bit value that has no positive
  // counterpart, so it cannot simply be negated as a top-down height.
  const Case cases[] = {
      {"empty block", [](Bytes& b) { b.clear(); }},
      {"cut in the header", [](Bytes& b) { b.resize(40); }},
      {"cut before the masks", [](Bytes& b) { b.resize(60); }},
      {"cut in the pixels", [](Bytes& b) { b.resize(b.size() - 3); }},
      {"no signature", [](Bytes& b) { b[0] = 'X'; }},
      {"unknown info header", [](Bytes& b) { PutLe(b, 14, 41, 4); }},
      {"huge width", [](Bytes& b) { PutLe(b, 18, 0x7FFFFFFF, 4); }},
      {"huge height", [](Bytes& b) { PutLe(b, 22, 0x40000000, 4); }},
      {"negative width", [](Bytes& b) { PutLe(b, 18, 0xFFFFFFF0u, 4); }},
      {"lowest height", [](Bytes& b) { PutLe(b, 22, 0x80000000u, 4); }},
      {"large but within the limit", [](Bytes& b) { PutLe(b, 18, 16000, 4); PutLe(b, 22, 16000, 4); }},
      {"pixels offset past the block", [](Bytes& b) { PutLe(b, 10, 0xFFFFFF00u, 4); }},
      {"pixels offset inside the header", [](Bytes& b) { PutLe(b, 10, 20, 4); }},
      {"two planes", [](Bytes& b) { PutLe(b, 26, 2, 2); }},
      {"8 bits per pixel", [](Bytes& b) { PutLe(b, 28, 8, 2); }},
      {"run-length compression", [](Bytes& b) { PutLe(b, 30, 1, 4); }},
      {"empty mask", [](Bytes& b) { PutLe(b, 58, 0, 4); }},
      {"split mask", [](Bytes& b) { PutLe(b, 54, 0xF00F, 4); }},
      {"mask wider than the pixel", [](Bytes& b) { PutLe(b, 54, 0x1F0000, 4); }},
  };
  for (const Case& c : cases) {
    // Damage goes to a fresh copy, so the cases do not add up.
    Bytes bmp = good;
    c.damage(bmp);
    dravik::Image image;
    // The image holds a picture before the refused load; otherwise an empty image afterwards would
    // prove nothing.
    ASSERT_TRUE(Load(image, good));
    // Starts after the good load, so the single line expected below can come just from the
    // refusal.
    DebugOutputCapture capture;
    EXPECT_FALSE(image.LoadMemory(bmp.empty() ? nullptr : bmp.data(), static_cast<DWORD>(bmp.size()))) << c.name;
    EXPECT_EQ(image.GetWidth(), 0) << c.name;
    EXPECT_EQ(image.GetHeight(), 0) << c.name;
    EXPECT_EQ(image.Pixels(), nullptr) << c.name;
    EXPECT_EQ(capture.LinesContaining(u"dravik::Image::LoadMemory").size(), 1u) << c.name;
  }
}

TEST(DravikImageTest, LoadsRgb565PixelsAsTheyAre) {
  for (auto [width, height] : {std::pair{3, 2}, std::pair{1, 5}, std::pair{17, 9}}) {
    std::vector<std::uint16_t> pixels = Rgb565Pattern(width, height);
    dravik::Image image;
    ASSERT_TRUE(image.LoadPixels(width, height, pixels.data())) << width << " x " << height;
    EXPECT_EQ(image.GetWidth(), width);
    EXPECT_EQ(image.GetHeight(), height);
    // Copied before the source is zeroed, or the comparison would be against zeros.
    const std::vector<std::uint16_t> expected = pixels;
    std::fill(pixels.begin(), pixels.end(), 0);  // the image keeps its own copy
    ExpectPixels(image, width, expected);
  }
}

TEST(DravikImageTest, PixelsWithASideOfNoneLoadEmpty) {
  const std::vector<std::uint16_t> pixels = Rgb565Pattern(4, 4);
  // A side of zero counts as success with an empty result, unlike the negative sides of the next
  // test, which are refused. The image is filled first to show that its old picture goes.
  for (auto [width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
    dravik::Image image;
    ASSERT_TRUE(image.LoadPixels(4, 4, pixels.data()));
    EXPECT_TRUE(image.LoadPixels(width, height, pixels.data())) << width << " x " << height;
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.Pixels(), nullptr);
  }
}

TEST(DravikImageTest, PixelsOfARefusedSizeLeaveTheImageEmpty) {
  const std::vector<std::uint16_t> pixels = Rgb565Pattern(4, 4);
  struct Case {
    const char* name;
    int width;
    int height;
    const std::uint16_t* pixels;
  };
  // The buffer holds 16 pixels, so the 16385 cases must be refused on their size before any pixel
  // is read; a copy started first would run past its end. 16385 is one above the largest side
  // accepted.
  const Case cases[] = {
      {"negative width", -1, 4, pixels.data()},
      {"negative height", 4, -4, pixels.data()},
      {"wider than the BMP limit", 16385, 1, pixels.data()},
      {"taller than the BMP limit", 1, 16385, pixels.data()},
      {"no pixels", 4, 4, nullptr},
  };
  for (const Case& c : cases) {
    dravik::Image image;
    ASSERT_TRUE(image.LoadPixels(4, 4, pixels.data()));
    DebugOutputCapture capture;
    EXPECT_FALSE(image.LoadPixels(c.width, c.height, c.pixels)) << c.name;
    EXPECT_EQ(image.GetWidth(), 0) << c.name;
    EXPECT_EQ(image.GetHeight(), 0) << c.name;
    EXPECT_EQ(image.Pixels(), nullptr) << c.name;
    EXPECT_EQ(capture.LinesContaining(u"dravik::Image::LoadPixels").size(), 1u) << c.name;
  }
}

TEST(DravikImageTest, PixelsAtTheBmpLimitLoad) {
  // The largest side that LoadMemory takes, on a picture one pixel thin.
  const std::vector<std::uint16_t> pixels = Rgb565Pattern(16384, 1);
  dravik::Image image;
  ASSERT_TRUE(image.LoadPixels(16384, 1, pixels.data()));
  EXPECT_EQ(image.GetWidth(), 16384);
  EXPECT_EQ(image.GetPixel(16383, 0), pixels.back());
  // The same 16384 pixels serve as a column, since both shapes hold equally many. This load also
  // replaces the row loaded above.
  ASSERT_TRUE(image.LoadPixels(1, 16384, pixels.data()));
  EXPECT_EQ(image.GetHeight(), 16384);
}

TEST(DravikImageTest, ClearEmptiesTheImage) {
  dravik::Image image;
  ASSERT_TRUE(Load(image, ServiceBmp(2, 2, Rgb565Pattern(2, 2))));
  // After Clear the image must answer like one that never loaded anything, with GetPixel back at
  // 0.
  image.Clear();
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.GetPixel(0, 0), 0);
}

}  // namespace
