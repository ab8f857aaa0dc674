/*
 * Checks the arithmetic that leads from a source size to an aspect class, a centred crop and a
 * texture size. The parameterised cases pass width and height through SourceAspect and
 * ClassifyAspect, then hand the class to ComputeCrop or ComputeTextureSize. The latter also takes
 * the raw aspect and a packed word of settings. Aspects are compared by bit pattern, so the class
 * tables must hold exact values and not merely close ones.
 */
#include "engine/TextureClasses.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

// Comparing bits catches a difference in the last place, which GoogleTest's float comparison would
// let through.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(TextureClassTables, HoldTheExactSinglePrecisionValues) {
  const std::uint32_t hvga[] = {0x3FE9DB46, 0x3FC00000, 0x3FAAAAAB, 0x3F400000, 0x3F2AAAAB, 0x3F0C1EBE};
  const std::uint32_t other[] = {0x3FE9DB46, 0x3FD55555, 0x3FAAAAAB, 0x3F400000, 0x3F19999A, 0x3F0C1EBE};
  const std::uint32_t byPath[] = {0x403BBBBC, 0x3FD55555, 0x3FAAAAAB, 0x3F400000, 0x3F1B26CA};
  // These counts are asserted, not just expected, because the loops below index the tables up to
  // them.
  ASSERT_EQ(kDecodeClassesHVGA.count, 6);
  ASSERT_EQ(kDecodeClasses.count, 6);
  ASSERT_EQ(kPictureByPathClasses.count, 5);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Bits(kDecodeClassesHVGA.values[i]), hvga[i]) << "c" << i + 1;
    EXPECT_EQ(Bits(kDecodeClasses.values[i]), other[i]) << "c" << i + 1;
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Bits(kPictureByPathClasses.values[i]), byPath[i]) << "c" << i + 1;
  // Addresses are compared because the two tables agree in four of their six values, so a matching
  // entry would not show which one was returned.
  EXPECT_EQ(&DecodeTaskClassTable(true), &kDecodeClassesHVGA);
  EXPECT_EQ(&DecodeTaskClassTable(false), &kDecodeClasses);
}

struct ClassCase {
  const char* name;
  std::uint32_t width, height;
  const AspectClassTable* table;
  std::uint32_t classBits;
  bool needsCrop;
  // All zeros when needsCrop is false: a source that fits its class exactly gets an empty
  // rectangle, not the full image.
  CropRect crop;
};

// GoogleTest prints a parameter through this operator. Without it, a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ClassCase& c) { return out << c.name; }

class ClassAndCrop : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassAndCrop, GivesTheClassAndTheCentredCrop) {
  const ClassCase& c = GetParam();
  const float r = SourceAspect(c.width, c.height);
  const AspectClass aspectClass = ClassifyAspect(r, *c.table);
  EXPECT_EQ(Bits(aspectClass.aspect), c.classBits);
  EXPECT_EQ(aspectClass.needsCrop, c.needsCrop);
  // A source wider than its class keeps its height, otherwise it keeps its width. For 2000 x 1000
  // in the widest class the width becomes 1827 and x is (2000 - 1827) / 2 = 86.5, cut to 86. For
  // 1000 x 800 in the 4:3 class the height becomes 750 and y is 25.
  const CropRect crop = ComputeCrop(c.width, c.height, aspectClass);
  EXPECT_EQ(crop.x, c.crop.x);
  EXPECT_EQ(crop.y, c.crop.y);
  EXPECT_EQ(crop.width, c.crop.width);
  EXPECT_EQ(crop.height, c.crop.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ClassAndCrop,
    ::testing::Values(
        ClassCase{"vga_4_3_exact", 640, 480, &kDecodeClasses, 0x3FAAAAAB, false, {0, 0, 0, 0}},
        ClassCase{"xga_4_3_exact", 1024, 768, &kDecodeClasses, 0x3FAAAAAB, false, {0, 0, 0, 0}},
        ClassCase{"qxga_4_3_exact", 2048, 1536, &kDecodeClasses, 0x3FAAAAAB, false, {0, 0, 0, 0}},
        ClassCase{"wvga_5_3_exact", 800, 480, &kDecodeClasses, 0x3FD55555, false, {0, 0, 0, 0}},
        ClassCase{"portrait_3_4_exact", 480, 640, &kDecodeClasses, 0x3F400000, false, {0, 0, 0, 0}},
        ClassCase{"hvga_3_2_exact", 3, 2, &kDecodeClassesHVGA, 0x3FC00000, false, {0, 0, 0, 0}},
        ClassCase{"other_3_2_to_4_3", 3, 2, &kDecodeClasses, 0x3FAAAAAB, true, {0, 0, 2, 2}},
        ClassCase{"r_1_25_keeps_width", 1000, 800, &kDecodeClasses, 0x3FAAAAAB, true, {0, 25, 1000, 750}},
        ClassCase{"square_keeps_width", 1000, 1000, &kDecodeClasses, 0x3FAAAAAB, true, {0, 125, 1000, 750}},
        ClassCase{"r_0_9_keeps_height", 900, 1000, &kDecodeClasses, 0x3F400000, true, {75, 0, 750, 1000}},
        ClassCase{"r_2_widest", 2000, 1000, &kDecodeClasses, 0x3FE9DB46, true, {86, 0, 1827, 1000}},
        ClassCase{"r_1_9_widest", 1900, 1000, &kDecodeClasses, 0x3FE9DB46, true, {36, 0, 1827, 1000}},
        ClassCase{"r_0_7_to_3_4_keeps_width", 700, 1000, &kDecodeClasses, 0x3F400000, true, {0, 33, 700, 933}},
        ClassCase{"r_0_55_to_0_6", 550, 1000, &kDecodeClasses, 0x3F19999A, true, {0, 42, 550, 916}},
        ClassCase{"r_0_476_tallest", 1000, 2100, &kDecodeClasses, 0x3F0C1EBE, true, {0, 136, 1000, 1827}},
        ClassCase{"path_r_2_to_5_3", 2000, 1000, &kPictureByPathClasses, 0x3FD55555, true, {167, 0, 1666, 1000}},
        ClassCase{"path_r_3_widest", 3000, 1000, &kPictureByPathClasses, 0x403BBBBC, true, {33, 0, 2933, 1000}},
        ClassCase{"path_r_0_5_narrowest", 1000, 2000, &kPictureByPathClasses, 0x3F1B26CA, true,
                  {0, 175, 1000, 1650}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassRule, RotatedSixteenByTwelveIsExactlyPortrait) {
  // A 1600 x 1200 photo with orientation 6 is classified as 1200 x 1600.
  const float r = SourceAspect(1200, 1600);
  const AspectClass aspectClass = ClassifyAspect(r, kDecodeClasses);
  // 0.75 has an exact binary form, so the quotient equals the table value and no crop is needed.
  EXPECT_FALSE(aspectClass.needsCrop);
  EXPECT_EQ(Bits(aspectClass.aspect), 0x3F400000u);
  EXPECT_EQ(Bits(r), 0x3F400000u);
}

TEST(CropRule, DamagedSizesStayInRange) {
  // A zero height from a damaged list makes the aspect infinite: the crop must not overflow.
  const float r = SourceAspect(5000, 0);
  const CropRect crop = ComputeCrop(5000, 0, ClassifyAspect(r, kDecodeClasses));
  EXPECT_EQ(crop.width, 0);
  EXPECT_EQ(crop.height, 0);
  // The kept height of 0 makes the cropped width 0 too, and centring that in 5000 gives 2500.
  EXPECT_EQ(crop.x, 2500);
  // A kept width beyond the 32-bit range saturates instead of wrapping.
  const CropRect huge =
      ComputeCrop(4000000000u, 2800000000u, ClassifyAspect(SourceAspect(4000000000u, 2800000000u), kDecodeClasses));
  // The aspect of about 1.43 falls in the 4:3 class, so the kept width would be about
  // 3,733,333,333, above the signed 32-bit limit.
  EXPECT_EQ(huge.width, 2147483647);
  // The offset follows from the saturated width: (4000000000 - 2147483647) / 2, with the half cut
  // off.
  EXPECT_EQ(huge.x, 926258176);
}

struct SizeCase {
  const char* name;
  std::uint32_t width, height;
  const AspectClassTable* table;
  std::uint32_t word;
  std::uint32_t textureWidth, textureHeight;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) { return out << c.name; }

class TextureSizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TextureSizeRule, FollowsTheClassNibbleOrTheAspect) {
  const SizeCase& c = GetParam();
  const float r = SourceAspect(c.width, c.height);
  // The raw aspect is passed beside the class because a zero word is decided by it: 2000 x 1000
  // and 1900 x 1000 share the widest class but give 256 x 128 and 256 x 256.
  const TextureSize size = ComputeTextureSize(ClassifyAspect(r, *c.table), r, c.word);
  EXPECT_EQ(size.width, c.textureWidth);
  EXPECT_EQ(size.height, c.textureHeight);
}

// Each class looks at its own nibble of the word: 4:3 at bit 16, the widest at bit 20, 5:3 and 3:2
// at bit 24, 3:4 at bit 12 and the taller ones at bit 8. Only the value 1 selects the 512 texel
// side; 3 and F do not, although their low bit is set. A word with just an unused bit set still
// counts as nonzero and turns the aspect rule off, so the tallest source gets 256 x 256 instead of
// 128 x 256.
INSTANTIATE_TEST_SUITE_P(
    Words, TextureSizeRule,
    ::testing::Values(
        SizeCase{"vga_zero_word", 640, 480, &kDecodeClasses, 0, 256, 256},
        SizeCase{"vga_bits16_one", 640, 480, &kDecodeClasses, 0x00010000, 512, 256},
        SizeCase{"vga_other_nibble_one", 640, 480, &kDecodeClasses, 0x00100000, 256, 256},
        SizeCase{"widest_nonzero_word_not_one", 2000, 1000, &kDecodeClasses, 0x00200000, 256, 128},
        SizeCase{"widest_only_unused_bits", 2000, 1000, &kDecodeClasses, 0x00000001, 256, 128},
        SizeCase{"widest_bits20_one", 2000, 1000, &kDecodeClasses, 0x00100000, 512, 256},
        SizeCase{"widest_zero_word_r_2", 2000, 1000, &kDecodeClasses, 0, 256, 128},
        SizeCase{"widest_zero_word_r_1_9", 1900, 1000, &kDecodeClasses, 0, 256, 256},
        SizeCase{"tallest_zero_word", 1000, 2100, &kDecodeClasses, 0, 128, 256},
        SizeCase{"tallest_unused_bit_word", 1000, 2100, &kDecodeClasses, 0x00000001, 256, 256},
        SizeCase{"tallest_bits8_one", 1000, 2100, &kDecodeClasses, 0x00000100, 256, 512},
        SizeCase{"tall_0_6_bits8_one", 600, 1000, &kDecodeClasses, 0x00000100, 256, 512},
        SizeCase{"tall_hvga_bits8_one", 2000, 3000, &kDecodeClassesHVGA, 0x00000100, 256, 512},
        SizeCase{"tall_bits8_f", 600, 1000, &kDecodeClasses, 0x00000F00, 256, 256},
        SizeCase{"portrait_bits12_three", 480, 640, &kDecodeClasses, 0x00003000, 256, 256},
        SizeCase{"portrait_bits12_one", 480, 640, &kDecodeClasses, 0x00001000, 256, 512},
        SizeCase{"wide_5_3_bits24_one", 800, 480, &kDecodeClasses, 0x01000000, 512, 256},
        SizeCase{"wide_3_2_hvga_bits24_one", 3, 2, &kDecodeClassesHVGA, 0x01000000, 512, 256},
        SizeCase{"wide_bits24_f_bits20_one", 800, 480, &kDecodeClasses, 0x0F100000, 256, 256},
        SizeCase{"unused_top_bits", 800, 480, &kDecodeClasses, 0x10000000, 256, 256},
        SizeCase{"path_widest_bits20_one", 3000, 1000, &kPictureByPathClasses, 0x00100000, 512, 256},
        SizeCase{"path_widest_word_not_one", 3000, 1000, &kPictureByPathClasses, 0x00010000, 256, 128},
        SizeCase{"path_narrowest_bits8_one", 1000, 2000, &kPictureByPathClasses, 0x00000100, 256, 512},
        SizeCase{"path_r_2_zero_word", 2000, 1000, &kPictureByPathClasses, 0, 256, 128}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
