/*
 * Writes rows of RGB bytes into a target, turned by quarter turns. Place reduces the rotation to a
 * start offset and two byte steps, one per source pixel and one per source row, so it must run
 * before PutRow. The PutRow loops then follow these steps without knowing the rotation.
 */
#include "pixel_sink.h"

namespace caps {
namespace {

// Each channel's byte to its bits of the word, rounded to the nearest level.
struct Rgb565Tables {
  std::uint16_t red[256];
  std::uint16_t green[256];
  std::uint16_t blue[256];
};

constexpr Rgb565Tables MakeRgb565Tables() {
  Rgb565Tables tables{};
  for (unsigned value = 0; value < 256; ++value) {
    // Adding 127 rounds to the nearest level: 128 gives (3968 + 127) / 255 = 16, where plain
    // division gives 15. The shift applies last.
    tables.red[value] = static_cast<std::uint16_t>((value * 31 + 127) / 255 << 11);
    tables.green[value] = static_cast<std::uint16_t>((value * 63 + 127) / 255 << 5);
    tables.blue[value] = static_cast<std::uint16_t>((value * 31 + 127) / 255);
  }
  return tables;
}

constexpr Rgb565Tables kRgb565 = MakeRgb565Tables();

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
  // A 4 × 3 source turned once into two-byte pixels with stride 6 gets origin 4, stepU_ 6 and
  // stepV_ -2: its first row runs down the target's right edge.
  origin_ = originY * stride + originX * pixel;
  stepU_ = uY * stride + uX * pixel;
  stepV_ = vY * stride + vX * pixel;
}

void Rgb565Sink::PutRow(std::uint32_t v, const std::uint8_t* rgb) {
  std::uint8_t* out = Data() + RowOrigin(v);
  const std::int64_t step = StepU();
  for (std::uint32_t u = 0; u < Width(); ++u, rgb += 3, out += step) {
    const std::uint16_t word = kRgb565.red[rgb[0]] | kRgb565.green[rgb[1]] | kRgb565.blue[rgb[2]];
    // Storing single bytes makes the result independent of the host's byte order and the target's
    // alignment.
    out[0] = static_cast<std::uint8_t>(word);
    out[1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void Rgb888Sink::PutRow(std::uint32_t v, const std::uint8_t* rgb) {
  std::uint8_t* out = Data() + RowOrigin(v);
  const std::int64_t step = StepU();
  for (std::uint32_t u = 0; u < Width(); ++u, rgb += 3, out += step) {
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
  }
}

}  // namespace caps
