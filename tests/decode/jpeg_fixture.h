// Patterned JPEGs for the decode tests, written with the shared test images: a pattern
// that compresses like a photo, 4:2:0 chroma like a camera's, an optional Exif
// orientation, and padding to an exact file size.
#pragma once

#include <cstdint>
#include <string>

#include "support/test_images.h"

namespace decode_fixture {

using test_images::Rgb;

// The default test pattern: smooth gradients under a coarse checkerboard, so that the
// picture compresses like a photo.
inline Rgb GradientPixel(int x, int y, int width, int height) {
  const bool dark = ((x / 64) + (y / 64)) % 2 == 0;
  return Rgb{static_cast<std::uint8_t>(255 * x / (width > 1 ? width - 1 : 1)),
             static_cast<std::uint8_t>(255 * y / (height > 1 ? height - 1 : 1)),
             static_cast<std::uint8_t>(dark ? 40 : 200)};
}

// A baseline JPEG of width x height whose pixel (x, y) is pixel(x, y, width, height);
// orientation 0 writes no Exif block.
template <typename PixelFn>
std::string Jpeg(int width, int height, PixelFn pixel, int orientation = 0, int quality = 90) {
  const test_images::Image image = test_images::Filled(
      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
      [&](std::uint32_t x, std::uint32_t y) { return pixel(static_cast<int>(x), static_cast<int>(y), width, height); });
  test_images::JpegOptions options;
  options.quality = quality;
  options.lumaSampling = 2;
  if (orientation != 0) options.app1 = test_images::MakeExif(static_cast<std::uint16_t>(orientation));
  const test_images::Bytes bytes = test_images::EncodeJpeg(image, options);
  return std::string(bytes.begin(), bytes.end());
}

inline std::string PatternJpeg(int width, int height, int orientation = 0) {
  return Jpeg(width, height, GradientPixel, orientation);
}

// Pads a JPEG to exactly `size` bytes with a comment segment right after SOI.
inline std::string PaddedTo(const std::string& jpeg, size_t size) {
  const size_t payload = size - jpeg.size() - 4;
  std::string segment = "\xFF\xFE";
  segment.push_back(static_cast<char>((payload + 2) >> 8));
  segment.push_back(static_cast<char>((payload + 2) & 0xFF));
  segment.append(payload, 'x');
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace decode_fixture
