/*
 * Resamples in two passes: each source row is first averaged across into output columns, then
 * added by weight to the output rows it overlaps. Init must succeed before any row is fed, as it
 * allocates the work arrays and fixes the column weights that all rows share. After that the
 * position only moves forward, and one source row may finish no output row, one or several.
 * Whole-pixel rectangles at their own size skip both passes when fed through AddRow.
 */
#include "area_resampler.h"

#include <cmath>

namespace caps {
namespace {

// 255 × 2^20 stays below 2^28, so a weighted sum fits 32 bits, and dropping 12 bits leaves 8 whole
// and 8 fraction bits.
constexpr std::uint32_t kColumnUnit = 1u << 20;  // a column's weights add up to this
// The largest resampled value, 255 × 256 = 65280, times 2^16 still fits 32 bits, even with the
// rounding half added later.
constexpr std::uint32_t kRowUnit = 1u << 16;     // an output row's weights add up to this

}  // namespace

CapsResult AreaResampler::Init(MemoryBudget& budget, std::uint32_t sourceWidth, double left, double top,
                               double right, double bottom, std::uint32_t outWidth, std::uint32_t outHeight) {
  // Written as negated comparisons so that a NaN edge is refused as well.
  if (sourceWidth == 0 || outWidth == 0 || outHeight == 0 || !(right > left) || !(bottom > top)) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  std::size_t values = std::size_t{outWidth} * 3;
  CapsResult result = columns_.Allocate(budget, outWidth);
  if (result == CERR_OK) result = resampled_.Allocate(budget, values);
  if (result == CERR_OK) result = pending_.Allocate(budget, values, true);
  if (result == CERR_OK) result = finished_.Allocate(budget, values);
  if (result != CERR_OK) return result;

  double columnSpan = (right - left) / outWidth;
  for (std::uint32_t u = 0; u < outWidth; ++u) {
    double start = left + u * columnSpan;
    // The last column ends at `right` itself, not at a product that rounding may have moved past
    // it.
    double end = u + 1 == outWidth ? right : left + (u + 1) * columnSpan;
    auto first = static_cast<std::uint32_t>(std::floor(start));
    // An end on a pixel boundary does not take in the next pixel: 2.0 gives last = 1, 2.5 gives
    // last = 2.
    auto last = static_cast<std::uint32_t>(std::ceil(end)) - 1;
    if (first >= sourceWidth) first = sourceWidth - 1;
    if (last >= sourceWidth) last = sourceWidth - 1;
    if (last < first) last = first;
    Column& column = columns_[u];
    column.first = first;
    column.count = last - first + 1;
    column.firstWeight = column.innerWeight = column.lastWeight = 0;
    if (column.count > 1) {
      // Rounded down, so that the last pixel's share, the rest, is never below its own.
      double width = end - start;
      // Five pixels onto two columns make each 2.5 wide. Column 0 covers pixels 0 to 2 with
      // weights 419430, 419430 and the rest, 209716, which together are exactly 2^20.
      column.firstWeight = static_cast<std::uint32_t>((std::fmin(end, first + 1.0) - start) / width * kColumnUnit);
      column.innerWeight = static_cast<std::uint32_t>(kColumnUnit / width);
      column.lastWeight = kColumnUnit - column.firstWeight - (column.count - 2) * column.innerWeight;
    }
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
  // With whole-numbered left and top edges and equal sizes, each output pixel is one source pixel,
  // so rows can go to the sink unchanged.
  copy_ = left == std::floor(left) && top == std::floor(top) && right - left == outWidth && bottom - top == outHeight &&
          right <= sourceWidth;
  copyLeft_ = static_cast<std::uint32_t>(left);
  return CERR_OK;
}

void AreaResampler::ResampleRow(const std::uint8_t* rgb) {
  std::uint16_t* out = resampled_.data();
  for (std::uint32_t u = 0; u < outWidth_; ++u, out += 3) {
    const Column& column = columns_[u];
    const std::uint8_t* pixel = rgb + std::size_t{column.first} * 3;
    // A column inside a single pixel takes its value directly; its weights were left at 0 and must
    // not be used.
    if (column.count == 1) {
      out[0] = static_cast<std::uint16_t>(pixel[0] << 8);
      out[1] = static_cast<std::uint16_t>(pixel[1] << 8);
      out[2] = static_cast<std::uint16_t>(pixel[2] << 8);
      continue;
    }
    std::uint32_t red = pixel[0] * column.firstWeight;
    std::uint32_t green = pixel[1] * column.firstWeight;
    std::uint32_t blue = pixel[2] * column.firstWeight;
    std::uint32_t innerRed = 0, innerGreen = 0, innerBlue = 0;
    pixel += 3;
    // Inner pixels share one weight, so they are summed first and multiplied once. The loop leaves
    // `pixel` on the last covered pixel.
    for (std::uint32_t i = 2; i < column.count; ++i, pixel += 3) {
      innerRed += pixel[0];
      innerGreen += pixel[1];
      innerBlue += pixel[2];
    }
    red += innerRed * column.innerWeight + pixel[0] * column.lastWeight;
    green += innerGreen * column.innerWeight + pixel[1] * column.lastWeight;
    blue += innerBlue * column.innerWeight + pixel[2] * column.lastWeight;
    // Adding half of 2^12 rounds to nearest. A flat 200 comes out as 51200, which is 200 × 256,
    // just as in the single-pixel case.
    out[0] = static_cast<std::uint16_t>((red + (1u << 11)) >> 12);
    out[1] = static_cast<std::uint16_t>((green + (1u << 11)) >> 12);
    out[2] = static_cast<std::uint16_t>((blue + (1u << 11)) >> 12);
  }
}

void AreaResampler::AddRow(std::uint32_t y, const std::uint8_t* rgb, PixelSink& sink) {
  if (Complete() || y < nextSourceRow_ || y >= endSourceRow_) return;
  if (copy_) {
    nextSourceRow_ = y + 1;
    sink.PutRow(nextOutRow_++, rgb + std::size_t{copyLeft_} * 3);
    return;
  }
  ResampleRow(rgb);
  Accumulate(y, sink);
}

// The mean of one colour is that colour, so the column weights are not needed. This also holds for
// a copied rectangle, where Accumulate gives the row full weight and returns the same bytes.
void AreaResampler::AddUniformRow(std::uint32_t y, const std::uint8_t* colour, PixelSink& sink) {
  if (Complete() || y < nextSourceRow_ || y >= endSourceRow_) return;
  std::uint16_t* out = resampled_.data();
  for (std::uint32_t u = 0; u < outWidth_; ++u, out += 3) {
    out[0] = static_cast<std::uint16_t>(colour[0] << 8);
    out[1] = static_cast<std::uint16_t>(colour[1] << 8);
    out[2] = static_cast<std::uint16_t>(colour[2] << 8);
  }
  Accumulate(y, sink);
}

// Adds the resampled source row y to every output row it overlaps; output rows
// that it completes go to the sink. The row that completes an output row takes the
// rest of its weight.
void AreaResampler::Accumulate(std::uint32_t y, PixelSink& sink) {
  nextSourceRow_ = y + 1;
  const double rowTop = y;
  const double rowBottom = y + 1.0;
  // The last source row completes all output rows still open, even if rounding puts a bottom edge
  // slightly below it.
  const bool lastSourceRow = nextSourceRow_ >= endSourceRow_;
  const std::size_t values = std::size_t{outWidth_} * 3;
  std::uint32_t* pending = pending_.data();
  const std::uint16_t* resampled = resampled_.data();
  while (nextOutRow_ < outHeight_) {
    double top = RowTop(nextOutRow_);
    double bottom = RowBottom(nextOutRow_);
    const bool completes = !(bottom > rowBottom) || lastSourceRow;
    std::uint32_t weight = 0;
    if (completes) {
      // With five rows onto two, output row 0 receives 26214, 26214 and then the rest, 13108.
      // Source row 2 goes on to give output row 1 its first 13107.
      weight = kRowUnit - pendingWeight_;
    } else {
      double overlap = std::fmin(rowBottom, bottom) - std::fmax(rowTop, top);
      if (overlap > 0) weight = static_cast<std::uint32_t>(overlap / (bottom - top) * kRowUnit);
    }
    // Full weight means that nothing was added before, so storing can replace adding; the shift
    // equals multiplying by 2^16.
    if (weight == kRowUnit) {
      for (std::size_t i = 0; i < values; ++i) pending[i] = std::uint32_t{resampled[i]} << 16;
    } else if (weight > 0) {
      for (std::size_t i = 0; i < values; ++i) pending[i] += resampled[i] * weight;
    }
    pendingWeight_ += weight;
    if (!completes) break;  // the next source row adds to it too
    std::uint8_t* finished = finished_.data();
    for (std::size_t i = 0; i < values; ++i) {
      // Half of 2^24 rounds to nearest, and the sum is cleared for the next output row.
      finished[i] = static_cast<std::uint8_t>((pending[i] + (1u << 23)) >> 24);
      pending[i] = 0;
    }
    // The row buffer is reused for the next output row, so the sink must take what it needs before
    // returning.
    sink.PutRow(nextOutRow_, finished);
    pendingWeight_ = 0;
    ++nextOutRow_;
  }
}

}  // namespace caps
