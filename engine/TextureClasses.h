// Aspect classes, the centred crop and the texture size of a picture.
//
// A source picture (its size taken after the Exif rotation) gets an aspect class by a
// fixed chain of single-precision comparisons against one of three class tables, is cut
// to the class's aspect by a centred crop and rendered into a texture whose size follows
// the class and the texture resolution word. Every user takes these rules from here, so
// that the decode tasks and the picture-by-path builder agree to the bit.
#pragma once

#include <array>
#include <cstdint>

// The class values of one table, widest first (c1 .. c6); the picture-by-path table has
// no c6. The values are compared for exact equality, so their bit patterns matter.
struct AspectClassTable {
  std::array<float, 6> values;
  int count;
};

// Decode task on an HVGA (320 x 480) panel.
extern const AspectClassTable kDecodeClassesHVGA;
// Decode task on every other panel.
extern const AspectClassTable kDecodeClasses;
// Pictures loaded by path.
extern const AspectClassTable kPictureByPathClasses;

// The decode task's table for the panel in use.
const AspectClassTable& DecodeTaskClassTable(bool panelHVGA);

// Where the texture resolution word keeps the nibble of each class position.
enum AspectClassPosition : int {
  kClassWidest = 0,   // c1, bits 20-23
  kClassWide = 1,     // c2, bits 24-27
  kClassLandscape = 2,  // c3, bits 16-19
  kClassPortrait = 3,   // c4, bits 12-15
  kClassTall = 4,       // c5, bits 8-11
  kClassTallest = 5,    // c6, bits 8-11
};

struct AspectClass {
  float aspect;   // the class value
  int position;   // its position in the table, an AspectClassPosition
  bool needsCrop; // false when the source aspect equals a class value exactly
  bool keepWidth; // the crop keeps the source width (else its height)
};

// Crop rectangle in source pixels (after rotation); all 0 when no crop is needed.
struct CropRect {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

struct TextureSize {
  std::uint32_t width;
  std::uint32_t height;
};

// Source width over source height, each made a float, divided in single precision.
float SourceAspect(std::uint32_t width, std::uint32_t height);

// The class rule: the first matching comparison of the source aspect with the table.
AspectClass ClassifyAspect(float sourceAspect, const AspectClassTable& table);

// The crop rule: the centred rectangle of the class's aspect inside width x height.
CropRect ComputeCrop(std::uint32_t width, std::uint32_t height, const AspectClass& aspectClass);

// The texture size rule: the class's nibble of a non-zero resolution word, or, for a
// zero word, the source aspect alone.
TextureSize ComputeTextureSize(const AspectClass& aspectClass, float sourceAspect,
                               std::uint32_t resolutionWord);
