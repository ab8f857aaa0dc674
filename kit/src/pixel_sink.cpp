#include "pixel_sink.h"

namespace caps {
namespace {

std::uint32_t ToByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<std::uint32_t>(value + 0.5f);
}

}  // namespace

void PixelSink::Place(std::uint8_t* data, std::int64_t stride, std::uint32_t width, std::uint32_t height,
                      int quarterTurns) {
  data_ = data;
  width_ = width;
  // Target position of source-oriented pixel (u, v), as x and y steps.
  std::int64_t originX = 0, originY = 0, uX = 1, uY = 0, vX = 0, vY = 1;
  switch (quarterTurns) {
    case 1: originX = height - 1; uX = 0; uY = 1; vX = -1; vY = 0; break;  // x = h-1-v, y = u
    case 2: originX = width - 1; originY = height - 1; uX = -1; vY = -1; break;
    case 3: originY = width - 1; uX = 0; uY = -1; vX = 1; vY = 0; break;   // x = v, y = w-1-u
    default: break;
  }
  std::int64_t pixel = BytesPerPixel();
  origin_ = originY * stride + originX * pixel;
  stepU_ = uY * stride + uX * pixel;
  stepV_ = vY * stride + vX * pixel;
}

void Rgb565Sink::PutRow(std::uint32_t v, const float* rgb) {
  std::int64_t offset = RowOrigin(v);
  for (std::uint32_t u = 0; u < Width(); ++u, rgb += 3, offset += StepU()) {
    std::uint32_t red = (ToByte(rgb[0]) * 31 + 127) / 255;
    std::uint32_t green = (ToByte(rgb[1]) * 63 + 127) / 255;
    std::uint32_t blue = (ToByte(rgb[2]) * 31 + 127) / 255;
    std::uint32_t word = red << 11 | green << 5 | blue;
    Data()[offset] = static_cast<std::uint8_t>(word);
    Data()[offset + 1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void Rgb888Sink::PutRow(std::uint32_t v, const float* rgb) {
  std::int64_t offset = RowOrigin(v);
  for (std::uint32_t u = 0; u < Width(); ++u, rgb += 3, offset += StepU()) {
    Data()[offset] = static_cast<std::uint8_t>(ToByte(rgb[0]));
    Data()[offset + 1] = static_cast<std::uint8_t>(ToByte(rgb[1]));
    Data()[offset + 2] = static_cast<std::uint8_t>(ToByte(rgb[2]));
  }
}

}  // namespace caps
