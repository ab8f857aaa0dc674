/*
 * Turns a picture's size into an aspect class, a centred crop and a texture size, using pure
 * functions over constant tables. SourceAspect feeds ClassifyAspect, whose result drives both
 * ComputeCrop and ComputeTextureSize. The class and the crop must come from the same width and
 * height, since the choice of the side to keep is what holds the crop inside the picture.
 */
#include "engine/TextureClasses.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Spelling out the bits keeps the exact comparisons in ClassifyAspect dependable: 0x3FAAAAAB is
// what 640 / 480 yields in single precision, so that source needs no crop.
constexpr float FloatBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

constexpr float kAspect1_8270042 = FloatBits(0x3FE9DB46u);
constexpr float kAspect2_9333334 = FloatBits(0x403BBBBCu);
constexpr float kAspect1_5 = FloatBits(0x3FC00000u);
constexpr float kAspect1_6666666 = FloatBits(0x3FD55555u);
constexpr float kAspect1_3333334 = FloatBits(0x3FAAAAABu);
constexpr float kAspect0_75 = FloatBits(0x3F400000u);
constexpr float kAspect0_6666667 = FloatBits(0x3F2AAAABu);
constexpr float kAspect0_6 = FloatBits(0x3F19999Au);
constexpr float kAspect0_6060606 = FloatBits(0x3F1B26CAu);
constexpr float kAspect0_5473441 = FloatBits(0x3F0C1EBEu);

// Truncates toward zero into the 32-bit range; a source size from a damaged list or
// cache entry must not make the conversion undefined.
std::int32_t TruncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  // The bound is 2^31 because the largest int32 has no exact float. NaN is handled first, as it
  // would fail both comparisons and reach the cast.
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

std::int32_t CentredOffset(std::uint32_t whole, std::int32_t kept) {
  // The 64-bit difference avoids unsigned wrap-around; an odd remainder leaves the extra pixel on
  // the right or bottom.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(whole) - kept) / 2);
}

AspectClass Cropped(const AspectClassTable& table, int position, bool keepWidth) {
  return AspectClass{table.values[position], position, true, keepWidth};
}

bool NibbleIsOne(std::uint32_t word, int shift) { return ((word >> shift) & 0xFu) == 1u; }

}  // namespace

const AspectClassTable kDecodeClassesHVGA{
    {kAspect1_8270042, kAspect1_5, kAspect1_3333334, kAspect0_75, kAspect0_6666667, kAspect0_5473441}, 6};
const AspectClassTable kDecodeClasses{
    {kAspect1_8270042, kAspect1_6666666, kAspect1_3333334, kAspect0_75, kAspect0_6, kAspect0_5473441}, 6};
// The 0.0f only fills the array: a count of 5 keeps it out of the comparisons.
const AspectClassTable kPictureByPathClasses{
    {kAspect2_9333334, kAspect1_6666666, kAspect1_3333334, kAspect0_75, kAspect0_6060606, 0.0f}, 5};

const AspectClassTable& DecodeTaskClassTable(bool panelHVGA) {
  return panelHVGA ? kDecodeClassesHVGA : kDecodeClasses;
}

float SourceAspect(std::uint32_t width, std::uint32_t height) {
  return static_cast<float>(width) / static_cast<float>(height);
}

// Exact matches come first, then the ranges from wide to tall, so each test relies on the earlier
// ones having failed. The height is kept when the class is narrower than the source, the width
// when it is wider. With kDecodeClasses, 720 × 480 (1.5) becomes landscape with its height kept,
// and 480 × 480 landscape with its width kept. NaN from 0 / 0 fails every test and gets the last
// class.
AspectClass ClassifyAspect(float r, const AspectClassTable& table) {
  for (int position = 0; position < table.count; ++position) {
    if (r == table.values[position]) return AspectClass{r, position, false, false};
  }
  const auto& c = table.values;
  if (r > c[kClassWidest]) return Cropped(table, kClassWidest, false);
  if (r > c[kClassWide]) return Cropped(table, kClassWide, false);
  if (r > c[kClassLandscape]) return Cropped(table, kClassLandscape, false);
  if (r >= 1.0f) return Cropped(table, kClassLandscape, true);
  if (r > c[kClassPortrait]) return Cropped(table, kClassPortrait, false);
  if (r > c[kClassTall]) return Cropped(table, kClassPortrait, true);
  if (table.count > kClassTallest && r > c[kClassTallest]) return Cropped(table, kClassTall, true);
  return Cropped(table, table.count - 1, true);
}

CropRect ComputeCrop(std::uint32_t width, std::uint32_t height, const AspectClass& aspectClass) {
  // All zeros mean the whole picture is used, not an empty one.
  if (!aspectClass.needsCrop) return CropRect{0, 0, 0, 0};
  if (aspectClass.keepWidth) {
    // The result is cut, not rounded: 480 × 854 in the 0.6 class gives just under 800, so 799 rows
    // are kept from y = 27.
    const std::int32_t keptHeight = TruncateToInt32(static_cast<float>(width) / aspectClass.aspect);
    return CropRect{0, CentredOffset(height, keptHeight), static_cast<std::int32_t>(width), keptHeight};
  }
  const std::int32_t keptWidth = TruncateToInt32(static_cast<float>(height) * aspectClass.aspect);
  return CropRect{CentredOffset(width, keptWidth), 0, keptWidth, static_cast<std::int32_t>(height)};
}

TextureSize ComputeTextureSize(const AspectClass& aspectClass, float r, std::uint32_t word) {
  // Without a resolution word the source aspect decides, not the class; exactly 2.0 and 0.5
  // already get the half-size side.
  if (word == 0) {
    if (r >= 2.0f) return TextureSize{256, 128};
    if (r <= 0.5f) return TextureSize{128, 256};
    return TextureSize{256, 256};
  }
  // Only a nibble of exactly 1 selects the larger texture. With 0x01100000 the widest and wide
  // classes get 512 × 256 and the others 256 × 256. The widest class alone falls back to 256 ×
  // 128.
  switch (aspectClass.position) {
    case kClassWidest:
      return NibbleIsOne(word, 20) ? TextureSize{512, 256} : TextureSize{256, 128};
    case kClassWide:
      if (NibbleIsOne(word, 24)) return TextureSize{512, 256};
      break;
    case kClassLandscape:
      if (NibbleIsOne(word, 16)) return TextureSize{512, 256};
      break;
    case kClassPortrait:
      if (NibbleIsOne(word, 12)) return TextureSize{256, 512};
      break;
    case kClassTall:
    case kClassTallest:
      if (NibbleIsOne(word, 8)) return TextureSize{256, 512};
      break;
    default:
      break;
  }
  return TextureSize{256, 256};
}
