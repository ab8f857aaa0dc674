// PNG through libpng: every colour type and depth, as 8-bit samples (palette and
// grey through a table of colours) made RGB; alpha is composited over the fixed
// background. libpng's memory comes from the render's budget. An interlaced image is
// assembled before its rows go out, from only the passes that the render's size
// needs: at 1/8, 1/4 or 1/2 of its size (the first 1, 3 or 5 passes, the rest of the
// data left unread) or whole. A render that would inflate more than the file's size
// can account for is refused.
#pragma once

#include <png.h>

#include "decoder.h"
#include "row_blocks.h"

namespace caps {

class PngDecoder final : public Decoder {
 public:
  PngDecoder(ByteSource source, MemoryBudget& budget);
  ~PngDecoder() override;

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;
  bool ReleaseStep() override { return assembled_.ReleaseBlock(); }

 private:
  enum class Phase { kNew, kHeaderRead, kRows, kPasses, kEmitting, kFinished };

  static png_voidp Allocate(png_structp png, png_alloc_size_t size);
  static void Free(png_structp png, png_voidp block);
  static void Read(png_structp png, png_bytep data, size_t length);

  CapsResult Failure() const { return memoryFailure_ ? memoryFailure_ : CERR_CORRUPT_DATA; }
  // The colours of palette or grey samples; false without the palette.
  bool FillColourTable(int colourType, int depth);
  // The image data that the passes read inflate to.
  std::uint64_t InflatedBytes() const;
  CapsResult ReadRows(RowReceiver& receiver, bool* finished);
  CapsResult ReadInterlacedRows();
  // Places row `row` of pass `pass_` (in passRow_) in the assembled picture.
  void PlacePassRow(std::uint32_t row);
  void EmitRows(RowReceiver& receiver, bool* finished);
  const std::uint8_t* ToRgb(const std::uint8_t* row);

  ByteSource source_;
  ByteReader reader_;
  MemoryBudget& budget_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  CapsResult memoryFailure_ = nullptr;
  Phase phase_ = Phase::kNew;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t channels_ = 0;
  std::uint32_t sourceBits_ = 0;    // bits of a pixel in the file
  std::uint8_t colours_[256][3] = {};  // of a one-channel image's samples
  std::size_t rowBytes_ = 0;
  bool interlaced_ = false;
  int passes_ = 1;                  // interlaced: the passes read
  int pass_ = 0;
  std::uint32_t nextRow_ = 0;
  std::uint32_t gridStep_ = 1;      // interlaced: source pixels from one assembled pixel to the next
  std::uint32_t gridWidth_ = 0;     // size of the assembled picture
  std::uint32_t gridHeight_ = 0;
  std::size_t gridRowBytes_ = 0;
  std::uint32_t clearedRows_ = 0;   // interlaced: assembled rows that the first pass reached
  BudgetArray<std::uint8_t> pixels_;  // one row
  RowBlocks assembled_;               // interlaced: the assembled picture
  BudgetArray<std::uint8_t> passRow_;  // interlaced: one row of a pass
  BudgetArray<std::uint8_t> rgb_;
};

}  // namespace caps
