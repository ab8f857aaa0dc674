#include "area_resampler.h"

#include <cmath>

namespace caps {

CapsResult AreaResampler::Init(MemoryBudget& budget, std::uint32_t sourceWidth, double left, double top,
                               double right, double bottom, std::uint32_t outWidth, std::uint32_t outHeight) {
  if (sourceWidth == 0 || outWidth == 0 || outHeight == 0 || !(right > left) || !(bottom > top)) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  std::size_t values = std::size_t{outWidth} * 3;
  CapsResult result = columns_.Allocate(budget, outWidth);
  if (result == CERR_OK) result = resampled_.Allocate(budget, values);
  if (result == CERR_OK) result = pending_.Allocate(budget, values, true);
  if (result != CERR_OK) return result;

  double columnSpan = (right - left) / outWidth;
  for (std::uint32_t u = 0; u < outWidth; ++u) {
    double start = left + u * columnSpan;
    double end = u + 1 == outWidth ? right : left + (u + 1) * columnSpan;
    auto first = static_cast<std::uint32_t>(std::floor(start));
    auto last = static_cast<std::uint32_t>(std::ceil(end)) - 1;
    if (first >= sourceWidth) first = sourceWidth - 1;
    if (last >= sourceWidth) last = sourceWidth - 1;
    if (last < first) last = first;
    Column& column = columns_[u];
    column.first = first;
    column.count = last - first + 1;
    column.firstWeight = static_cast<float>(std::fmin(end, first + 1.0) - start);
    column.lastWeight = static_cast<float>(end - last);
    column.scale = static_cast<float>(1.0 / (end - start));
  }
  outWidth_ = outWidth;
  outHeight_ = outHeight;
  top_ = top;
  bottom_ = bottom;
  rowSpan_ = (bottom - top) / outHeight;
  nextOutRow_ = 0;
  pendingWeight_ = 0;
  nextSourceRow_ = static_cast<std::uint32_t>(std::floor(top));
  endSourceRow_ = static_cast<std::uint32_t>(std::ceil(bottom));
  return CERR_OK;
}

void AreaResampler::ResampleRow(const std::uint8_t* rgb) {
  float* out = resampled_.data();
  for (std::uint32_t u = 0; u < outWidth_; ++u, out += 3) {
    const Column& column = columns_[u];
    const std::uint8_t* pixel = rgb + std::size_t{column.first} * 3;
    float red, green, blue;
    if (column.count == 1) {
      red = pixel[0];
      green = pixel[1];
      blue = pixel[2];
    } else {
      red = pixel[0] * column.firstWeight;
      green = pixel[1] * column.firstWeight;
      blue = pixel[2] * column.firstWeight;
      pixel += 3;
      for (std::uint32_t i = 2; i < column.count; ++i, pixel += 3) {
        red += pixel[0];
        green += pixel[1];
        blue += pixel[2];
      }
      red = (red + pixel[0] * column.lastWeight) * column.scale;
      green = (green + pixel[1] * column.lastWeight) * column.scale;
      blue = (blue + pixel[2] * column.lastWeight) * column.scale;
    }
    out[0] = red;
    out[1] = green;
    out[2] = blue;
  }
}

void AreaResampler::AddRow(std::uint32_t y, const std::uint8_t* rgb, PixelSink& sink) {
  if (Complete() || y < nextSourceRow_ || y >= endSourceRow_) return;
  ResampleRow(rgb);
  Accumulate(y, sink);
}

void AreaResampler::AddUniformRow(std::uint32_t y, const std::uint8_t* colour, PixelSink& sink) {
  if (Complete() || y < nextSourceRow_ || y >= endSourceRow_) return;
  float* out = resampled_.data();
  for (std::uint32_t u = 0; u < outWidth_; ++u, out += 3) {
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
  }
  Accumulate(y, sink);
}

// Adds the resampled source row y to every output row it overlaps; output rows
// that it completes go to the sink.
void AreaResampler::Accumulate(std::uint32_t y, PixelSink& sink) {
  nextSourceRow_ = y + 1;
  const double rowTop = y;
  const double rowBottom = y + 1.0;
  const bool lastSourceRow = nextSourceRow_ >= endSourceRow_;
  const std::size_t values = std::size_t{outWidth_} * 3;
  float* pending = pending_.data();
  const float* resampled = resampled_.data();
  while (nextOutRow_ < outHeight_) {
    double top = RowTop(nextOutRow_);
    double bottom = RowBottom(nextOutRow_);
    double overlap = std::fmin(rowBottom, bottom) - std::fmax(rowTop, top);
    if (overlap > 0) {
      auto weight = static_cast<float>(overlap);
      for (std::size_t i = 0; i < values; ++i) pending[i] += resampled[i] * weight;
      pendingWeight_ += overlap;
    }
    if (bottom > rowBottom && !lastSourceRow) break;  // the next source row adds to it too
    if (pendingWeight_ > 0) {
      auto scale = static_cast<float>(1.0 / pendingWeight_);
      for (std::size_t i = 0; i < values; ++i) pending[i] *= scale;
      sink.PutRow(nextOutRow_, pending);
    } else {
      sink.PutRow(nextOutRow_, resampled);
    }
    for (std::size_t i = 0; i < values; ++i) pending[i] = 0;
    pendingWeight_ = 0;
    ++nextOutRow_;
  }
}

}  // namespace caps
