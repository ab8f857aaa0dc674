// One decoder a format: reads the header, then delivers the picture as rows of
// RGB888 pixels, a bounded piece at a time.
#pragma once

#include <cstdint>

#include "byte_source.h"
#include "caps/caps_types.h"
#include "memory_budget.h"

namespace caps {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a render needs of the source: a rectangle of source pixels and the size it
// is resampled to (in the source's orientation). Decoders that can shrink on load
// choose their scale from it.
struct DecodeRegion {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t outWidth = 0;
  std::uint32_t outHeight = 0;
};

// Picture pixels, composited over this where the image is transparent or has none.
constexpr std::uint8_t kBackgroundRed = 255;
constexpr std::uint8_t kBackgroundGreen = 255;
constexpr std::uint8_t kBackgroundBlue = 255;

// About this many decoded pixels make one step of a decoder that works in rows.
constexpr std::uint32_t kStepPixels = 32768;

// Rows for one step of a picture `width` pixels wide: at least one.
inline std::uint32_t RowsPerStep(std::uint32_t width) {
  return width >= kStepPixels ? 1 : kStepPixels / width;
}

// CERR_IMAGE_TOO_LARGE beyond CAPS_MAX_SOURCE_SIDE or CAPS_MAX_SOURCE_PIXELS,
// CERR_CORRUPT_DATA for a zero side.
CapsResult CheckSourceSize(std::uint64_t width, std::uint64_t height);

class RowReceiver {
 public:
  // Row `y` of the decoded picture: its width in RGB triplets. Rows come from the
  // top down. Returns false when no further row is wanted.
  virtual bool TakeRow(std::uint32_t y, const std::uint8_t* rgb) = 0;
  // Row `y` shows only the fixed background (the data holds none of it), at the cost
  // of a fill. Returns false when no further row is wanted.
  virtual bool TakeBackgroundRow(std::uint32_t y) = 0;

 protected:
  ~RowReceiver() = default;
};

class Decoder {
 public:
  virtual ~Decoder() = default;

  // Parses the header: the picture's size, checked with CheckSourceSize.
  virtual CapsResult ReadHeader(ImageSize* size) = 0;
  // Prepares the decoding of the region; `decoded` gets the size of the picture
  // that the rows will make up (smaller than the source when shrunk on load).
  virtual CapsResult Start(const DecodeRegion& region, ImageSize* decoded) = 0;
  // Decodes a bounded piece, handing rows to the receiver. *finished becomes true
  // when no more rows will come. CERR_CORRUPT_DATA for damaged data.
  virtual CapsResult Step(RowReceiver& receiver, bool* finished) = 0;
  // Once no more rows are wanted, or after a failure: gives back a bounded piece of
  // the decoder's large memory; true when nothing is left to give back step by step.
  virtual bool ReleaseStep() { return true; }
};

// A decoder of the format on the bytes, in hook memory; its pixel memory comes
// from the budget. With `failOnDamage` a JPEG decoder fails with CERR_CORRUPT_DATA
// on every warning of libjpeg. CERR_UNSUPPORTED_IMAGE for an unknown format code.
CapsResult CreateDecoder(std::int32_t format, ByteSource source, MemoryBudget& budget, bool failOnDamage,
                         Decoder** decoder);

}  // namespace caps
