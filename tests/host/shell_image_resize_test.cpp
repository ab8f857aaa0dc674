// The shell's resampling of engine images: copies at the same size, bilinear
// enlargement as a GPU shows a texture, area shares when shrinking (the imaging kit's
// area resampler), colours kept, and the sizes refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/dravik/Image.h"
#include "shell/tools/ImageResize.h"
#include "support/test_images.h"

namespace {

constexpr std::uint16_t kBlack = 0x0000;
constexpr std::uint16_t kWhite = 0xFFFF;

using test_images::Rgb565Pattern;

std::unique_ptr<dravik::Image> ImageOf(int width, int height, const std::vector<std::uint16_t>& pixels) {
  auto image = std::make_unique<dravik::Image>();
  EXPECT_TRUE(image->LoadPixels(width, height, pixels.data()));
  return image;
}

int Red(std::uint16_t pixel) { return pixel >> 11; }

TEST(ShellImageResizeTest, AtItsOwnSizeThePictureIsCopied) {
  const std::vector<std::uint16_t> pixels = Rgb565Pattern(37, 23);
  const auto image = ImageOf(37, 23, pixels);
  EXPECT_EQ(shell::ResamplePixels(*image, 37, 23), pixels);
}

// One channel of an RGB565 pixel and its largest value.
struct Channel {
  int shift, top;
};
constexpr Channel kChannels[] = {{11, 31}, {5, 63}, {0, 31}};

// Bilinear filtering with the sample points at the pixel centres and the edges
// clamped, as a GPU samples a texture, channel by channel in RGB565 steps, unrounded.
double BilinearAt(const std::vector<std::uint16_t>& pixels, int width, int height, int outWidth, int outHeight, int x,
                  int y, Channel channel) {
  const auto axis = [](int at, int from, int to, int* low, int* high) {
    const double u = std::clamp((at + 0.5) * from / to - 0.5, 0.0, from - 1.0);
    *low = static_cast<int>(u);
    *high = std::min(*low + 1, from - 1);
    return u - *low;
  };
  int x0, x1, y0, y1;
  const double fx = axis(x, width, outWidth, &x0, &x1), fy = axis(y, height, outHeight, &y0, &y1);
  const auto at = [&](int px, int py) { return pixels[static_cast<std::size_t>(py) * width + px] >> channel.shift & channel.top; };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
}

TEST(ShellImageResizeTest, EnlargingFiltersBilinearlyWithoutRepeatedPixelBlocks) {
  // A smooth gradient steep enough that every source pixel differs from its neighbours.
  constexpr int kSide = 16;
  std::vector<std::uint16_t> pixels;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      pixels.push_back(static_cast<std::uint16_t>((2 * y) << 11 | (4 * x) << 5 | (x + y)));
  const auto image = ImageOf(kSide, kSide, pixels);
  for (const auto& size : {std::pair{3 * kSide, 3 * kSide}, std::pair{41, 29}}) {
    const int width = size.first, height = size.second;
    const std::vector<std::uint16_t> enlarged = shell::ResamplePixels(*image, width, height);
    ASSERT_EQ(enlarged.size(), static_cast<std::size_t>(width) * height) << width << " x " << height;
    const auto out = [&](int x, int y) { return enlarged[static_cast<std::size_t>(y) * width + x]; };

    // At a whole multiple, no block of the pixels that one source pixel covers (which
    // a box filter gives its colour) is a single colour.
    const int factor = width / kSide;
    for (int sy = 0; factor * kSide == width && sy < kSide; ++sy)
      for (int sx = 0; sx < kSide; ++sx) {
        bool uniform = true;
        for (int y = sy * factor; y < (sy + 1) * factor; ++y)
          for (int x = sx * factor; x < (sx + 1) * factor; ++x) uniform = uniform && out(x, y) == out(sx * factor, sy * factor);
        EXPECT_FALSE(uniform) << "the block of source pixel (" << sx << ", " << sy << ") repeats one colour";
      }

    // Bilinear filtering computed here and rounded to RGB565, but for rounding: each
    // channel on its own scale.
    double squares = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (const Channel& channel : kChannels) {
          const double expected = std::round(BilinearAt(pixels, kSide, kSide, width, height, x, y, channel));
          const double error = ((out(x, y) >> channel.shift & channel.top) - expected) / channel.top;
          squares += error * error;
        }
    const double psnr = 10 * std::log10(3.0 * width * height / std::max(squares, 1e-9));
    EXPECT_GT(psnr, 50.0) << width << " x " << height;
  }
}

TEST(ShellImageResizeTest, AFlatColourStaysExactlyAtAnySize) {
  const std::uint16_t colour = 0x7BCF;  // not a channel at its lowest or highest
  const auto image = ImageOf(31, 17, std::vector<std::uint16_t>(31 * 17, colour));
  for (auto [width, height] : {std::pair{7, 5}, std::pair{30, 16}, std::pair{32, 18}, std::pair{100, 3}}) {
    const std::vector<std::uint16_t> resampled = shell::ResamplePixels(*image, width, height);
    ASSERT_EQ(resampled, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height, colour))
        << width << " x " << height;
  }
}

TEST(ShellImageResizeTest, ShrinkingWeighsEachSourcePixelByTheShareItCovers) {
  // Three columns into two: the first output pixel covers all of the black one and
  // half of the white one, a third white; the second the mirror of that.
  const auto image = ImageOf(3, 1, {kBlack, kWhite, kBlack});
  const std::vector<std::uint16_t> resampled = shell::ResamplePixels(*image, 2, 1);
  ASSERT_EQ(resampled.size(), 2u);
  EXPECT_EQ(Red(resampled[0]), 10) << "31 / 3, rounded";
  EXPECT_EQ(resampled[1], resampled[0]);

  // Two columns into one: the mean, half of the full level.
  const std::vector<std::uint16_t> half = shell::ResamplePixels(*ImageOf(2, 1, {kBlack, kWhite}), 1, 1);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_TRUE(Red(half[0]) == 15 || Red(half[0]) == 16) << Red(half[0]);
}

TEST(ShellImageResizeTest, RefusedSizesAndEmptyPicturesGiveNoPixels) {
  const auto image = ImageOf(4, 4, Rgb565Pattern(4, 4));
  for (auto [width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 4}, std::pair{16384, 1},
                               std::pair{1, 16384}}) {
    EXPECT_TRUE(shell::ResamplePixels(*image, width, height).empty()) << width << " x " << height;
  }
  EXPECT_EQ(shell::ResamplePixels(*image, 16383, 1).size(), 16383u);
  const dravik::Image empty;
  EXPECT_TRUE(shell::ResamplePixels(empty, 4, 4).empty());

  dravik::Image out;
  ASSERT_TRUE(out.LoadPixels(2, 2, Rgb565Pattern(2, 2).data()));
  EXPECT_FALSE(shell::ResizeImage(empty, 4, 4, &out));
  EXPECT_EQ(out.GetWidth(), 2) << "a refused resize leaves the target as it was";
  ASSERT_TRUE(shell::ResizeImage(*image, 8, 2, &out));
  EXPECT_EQ(out.GetWidth(), 8);
  EXPECT_EQ(out.GetHeight(), 2);
}

}  // namespace
