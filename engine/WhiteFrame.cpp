/*
 * Fills the top and bottom rows whole, then sets two bytes at each end of every row.
 */
#include "engine/WhiteFrame.h"

#include <cstring>

#include "engine/BitmapFile.h"

void DrawWhiteFrame(BYTE* pixels, DWORD width, DWORD height) {
  if (width == 0 || height == 0) return;
  const std::size_t rowBytes = PixelRowBytes(width);
  std::memset(pixels, 0xFF, rowBytes);
  std::memset(pixels + rowBytes * (height - 1), 0xFF, rowBytes);
  // Byte offset of the last pixel, short of any padding: width 5 gives 8 in a row of 12 bytes.
  const std::size_t lastPixel = (std::size_t{width} - 1) * 2;
  for (DWORD y = 0; y < height; ++y) {
    BYTE* row = pixels + rowBytes * y;
    row[0] = row[1] = 0xFF;
    row[lastPixel] = row[lastPixel + 1] = 0xFF;
  }
}
