// The shell's resampling of engine images, through the imaging kit's area resampler:
// copies at the same size, whole-pixel enlargement, area shares when shrinking,
// colours kept, and the sizes refused.
#include <gtest/gtest.h>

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

TEST(ShellImageResizeTest, AWholeMultipleRepeatsEachPixel) {
  const std::vector<std::uint16_t> pixels = Rgb565Pattern(5, 3);
  const auto image = ImageOf(5, 3, pixels);
  for (int factor : {2, 4}) {
    const std::vector<std::uint16_t> resampled = shell::ResamplePixels(*image, 5 * factor, 3 * factor);
    ASSERT_EQ(resampled.size(), pixels.size() * factor * factor) << factor;
    for (int y = 0; y < 3 * factor; ++y)
      for (int x = 0; x < 5 * factor; ++x)
        ASSERT_EQ(resampled[static_cast<std::size_t>(y) * 5 * factor + x], pixels[(y / factor) * 5 + x / factor])
            << "factor " << factor << " at (" << x << ", " << y << ")";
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
