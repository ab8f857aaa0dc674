// Reads a Windows BMP held in memory into RGB565 pixels, top row first: 16 bits
// per pixel with bit-field masks (RGB565 as the album service builds them, or 555)
// and 24 or 32 bits per pixel. The header is checked against the block before
// anything is allocated, so a damaged or lying header is refused at no cost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravik::bmp {

// What a header says about a picture that the block can hold.
struct Layout {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool topDown = false;
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t pixelOffset = 0;
  std::uint64_t rowBytes = 0;
  std::uint32_t masks[3] = {};  // red, green, blue
};

// The largest side accepted; larger pictures are refused as damaged.
constexpr std::int32_t kMaxSide = 16384;

// Null when the block is such a BMP (its layout in `layout`), else why not.
const char* ReadLayout(const std::uint8_t* bytes, std::size_t size, Layout* layout);

// Converts the rows of a checked layout into `pixels` (width x height, top row first).
void ReadPixels(const std::uint8_t* bytes, const Layout& layout, std::uint16_t* pixels);

}  // namespace dravik::bmp
