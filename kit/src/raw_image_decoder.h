// Raw pixels of a CapsRawImage source: RGB565 words (mode 32) or blue, green, red
// bytes (mode 8), rows top first at the image's stride.
#pragma once

#include "decoder.h"

namespace caps {

struct RawPixels {
  const std::uint8_t* data = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
  std::int32_t colourMode = 0;
};

// CERR_OK when the description holds a readable image of a supported mode.
CapsResult CheckRawImage(const CapsRawImage* image, RawPixels* pixels);

class RawImageDecoder final : public Decoder {
 public:
  RawImageDecoder(const RawPixels& pixels, MemoryBudget& budget) : pixels_(pixels), budget_(budget) {}

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;

 private:
  RawPixels pixels_;
  MemoryBudget& budget_;
  bool started_ = false;
  std::uint32_t nextRow_ = 0;
  BudgetArray<std::uint8_t> rgb_;
};

}  // namespace caps
