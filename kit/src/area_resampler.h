// Area-averaging resampler: maps a rectangle of a picture that arrives row by row
// (top down) onto an output of any size. Each output pixel is the mean of the
// source area it covers, partly covered source pixels counting with their share;
// enlarging gives each output pixel the source pixel under it, blended at edges.
// Finished output rows go to a PixelSink in order.
//
// Integer arithmetic throughout: each output column's weights are fixed-point shares
// of 2^20 that add up exactly, each output row's of 2^16, so that a flat area keeps
// its colour exactly. A rectangle of whole pixels at its own size is copied.
#pragma once

#include <cstdint>

#include "memory_budget.h"
#include "pixel_sink.h"

namespace caps {

class AreaResampler {
 public:
  // The rectangle [left, right) × [top, bottom) of a picture `sourceWidth` pixels
  // wide is resampled to outWidth × outHeight.
  CapsResult Init(MemoryBudget& budget, std::uint32_t sourceWidth, double left, double top, double right,
                  double bottom, std::uint32_t outWidth, std::uint32_t outHeight);

  // Row y of the source, RGB triplets; rows arrive in increasing order, rows
  // outside the rectangle are ignored.
  void AddRow(std::uint32_t y, const std::uint8_t* rgb, PixelSink& sink);
  // Row y of one colour throughout.
  void AddUniformRow(std::uint32_t y, const std::uint8_t* colour, PixelSink& sink);

  bool Complete() const { return nextOutRow_ >= outHeight_; }
  // The first source row that the rest of the output still needs.
  std::uint32_t NextSourceRow() const { return nextSourceRow_; }
  // One past the last source row the output needs.
  std::uint32_t EndSourceRow() const { return endSourceRow_; }

 private:
  struct Column {
    std::uint32_t first;        // first source pixel covered
    std::uint32_t count;        // source pixels covered
    std::uint32_t firstWeight;  // shares of 2^20 (when count > 1): of the first pixel,
    std::uint32_t innerWeight;  // of each pixel between,
    std::uint32_t lastWeight;   // and of the last, the rest
  };

  void ResampleRow(const std::uint8_t* rgb);
  void Accumulate(std::uint32_t y, PixelSink& sink);
  double RowTop(std::uint32_t v) const { return top_ + v * rowSpan_; }
  double RowBottom(std::uint32_t v) const { return v + 1 >= outHeight_ ? bottom_ : top_ + (v + 1) * rowSpan_; }

  std::uint32_t outWidth_ = 0;
  std::uint32_t outHeight_ = 0;
  double top_ = 0;
  double bottom_ = 0;
  double rowSpan_ = 0;
  std::uint32_t nextOutRow_ = 0;
  std::uint32_t nextSourceRow_ = 0;
  std::uint32_t endSourceRow_ = 0;
  std::uint32_t pendingWeight_ = 0;  // of the output row being summed, in shares of 2^16
  bool copy_ = false;                // whole pixels at their own size
  std::uint32_t copyLeft_ = 0;
  BudgetArray<Column> columns_;
  BudgetArray<std::uint16_t> resampled_;  // the current source row resampled across, 8 fraction bits
  BudgetArray<std::uint32_t> pending_;    // the output row being summed, 24 fraction bits
  BudgetArray<std::uint8_t> finished_;    // an output row
};

}  // namespace caps
