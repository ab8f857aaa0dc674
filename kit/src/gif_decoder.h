// GIF through giflib: the first image, placed on the logical screen (or, when the
// screen has no size, on the image's own extent). Transparent pixels and the
// screen outside the image show the fixed background. An interlaced image is
// assembled before its rows go out, from only the passes that the render's height
// needs: every 8th, 4th or 2nd line (the first 1, 2 or 3 passes, the rest of the
// data left unread) or every line.
#pragma once

#include <gif_lib.h>

#include "decoder.h"
#include "row_blocks.h"

namespace caps {

class GifDecoder final : public Decoder {
 public:
  GifDecoder(ByteSource source, MemoryBudget& budget);
  ~GifDecoder() override;

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;
  bool ReleaseStep() override { return assembled_.ReleaseBlock(); }

 private:
  enum class Phase { kNew, kHeaderRead, kRows, kPasses, kEmitting, kFinished };

  static int Read(GifFileType* gif, GifByteType* into, int length);

  CapsResult FindFirstImage();
  void BuildPalette(const ColorMapObject* colours);
  // A row of the screen from a line of the image's indices (null: no image pixels).
  const std::uint8_t* ComposeRow(const GifPixelType* line);
  CapsResult ReadRows(RowReceiver& receiver, bool* finished);
  CapsResult ReadInterlacedLines();
  void EmitRows(RowReceiver& receiver, bool* finished);
  bool ImageCoversRow(std::uint32_t y) const { return y >= imageTop_ && y - imageTop_ < imageHeight_; }

  ByteSource source_;
  ByteReader reader_;
  MemoryBudget& budget_;
  GifFileType* gif_ = nullptr;
  Phase phase_ = Phase::kNew;
  int transparentIndex_ = NO_TRANSPARENT_COLOR;
  std::uint8_t palette_[256 * 3] = {};
  std::uint32_t screenWidth_ = 0;
  std::uint32_t screenHeight_ = 0;
  std::uint32_t imageLeft_ = 0;
  std::uint32_t imageTop_ = 0;
  std::uint32_t imageWidth_ = 0;
  std::uint32_t imageHeight_ = 0;
  bool interlaced_ = false;
  std::uint32_t nextRow_ = 0;      // next screen row to emit
  int pass_ = 0;                   // interlace pass being read
  int passes_ = 4;                 // interlaced: the passes read
  std::uint32_t lineStep_ = 1;     // interlaced: screen rows from one assembled row to the next
  std::uint32_t passLine_ = 0;     // next image line of that pass
  BudgetArray<GifPixelType> lines_;  // one line
  RowBlocks assembled_;              // interlaced: the lines read
  BudgetArray<std::uint8_t> lineRead_;  // interlaced: which lines arrived
  BudgetArray<std::uint8_t> rgb_;
};

}  // namespace caps
