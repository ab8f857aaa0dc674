/*
 * Delivers uncompressed rows one by one: Start needs the fields that a derived ReadHeader fills in
 * and allocates buffers for a single row, then each Step reads, converts and hands over a few rows
 * until nextRow_ reaches height_.
 */
#include "stored_row_decoder.h"

#include <utility>

namespace caps {

StoredRowDecoder::StoredRowDecoder(ByteSource source, MemoryBudget& budget)
    : source_(std::move(source)), budget_(budget) {}

CapsResult StoredRowDecoder::Start(const DecodeRegion& region, ImageSize* decoded) {
  if (!headerRead_ || started_) return CERR_ILLEGAL_CALL;
  CapsResult result = row_.Allocate(budget_, rowBytes_);
  if (result == CERR_OK) result = rgb_.Allocate(budget_, std::size_t{width_} * 3);
  if (result != CERR_OK) return result;
  // A region that starts below the picture falls back to row 0.
  nextRow_ = region.y < height_ ? region.y : 0;
  decoded->width = width_;
  decoded->height = height_;
  started_ = true;
  return CERR_OK;
}

CapsResult StoredRowDecoder::Step(RowReceiver& receiver, bool* finished) {
  *finished = false;
  if (!started_) return CERR_ILLEGAL_CALL;
  if (nextRow_ >= height_) {
    *finished = true;
    return CERR_OK;
  }
  for (std::uint32_t count = RowsPerStep(width_); count > 0; --count) {
    std::uint32_t y = nextRow_++;
    // With height 10 and bottom-up data, picture row 0 is stored row 9.
    std::uint32_t storedRow = bottomUp_ ? height_ - 1 - y : y;
    std::size_t stored = source_.ReadAt(pixelOffset_ + rowBytes_ * storedRow, row_.data(), row_.size());
    bool wanted;
    if (stored == 0) {
      wanted = receiver.TakeBackgroundRow(y);
    } else {
      ConvertRow(stored);
      wanted = receiver.TakeRow(y, rgb_.data());
    }
    if (!wanted || nextRow_ == height_) {
      // Also reached when the receiver wants no more, so that later calls report finished at once.
      nextRow_ = height_;
      *finished = true;
      break;
    }
  }
  return CERR_OK;
}

}  // namespace caps
