/*
 * Builds a complete BMP file in one block from 16-bit pixel rows stored top row first. Both
 * builders get the size from FileSizeOf, allocate once, and let FillBitmapFile write the header
 * fields at fixed offsets and copy the rows in reverse. A size of 0 means the picture is too large
 * and leads to an empty block without an allocation.
 */
#include "engine/BitmapFile.h"

#include <cstdint>
#include <cstring>

#include "DebLog/DebLog.h"

namespace {

void PutWord(BYTE* at, std::uint16_t value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutDword(BYTE* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

// Whole file size, or 0 when it does not fit in 32 bits.
DWORD FileSizeOf(DWORD width, DWORD height) {
  // Summed in 64 bits so that an oversized result can be seen; 3 x 2 pixels give 8-byte rows and
  // 66 + 16 = 82.
  const std::uint64_t size = kBitmapHeaderBytes + std::uint64_t{PixelRowBytes(width)} * height;
  return size > UINT32_MAX ? 0 : static_cast<DWORD>(size);
}

// Writes the headers and the rows, last source row first, into a block of `size` bytes.
void FillBitmapFile(BYTE* file, DWORD size, DWORD width, DWORD height, const BYTE* pixels) {
  const std::size_t rowBytes = PixelRowBytes(width);
  // Header fields not written below rely on this to be zero.
  std::memset(file, 0, kBitmapHeaderBytes);
  file[0] = 'B';
  file[1] = 'M';
  PutDword(file + 2, size);
  PutDword(file + 10, kBitmapHeaderBytes);
  PutDword(file + 14, 40);
  PutDword(file + 18, width);
  PutDword(file + 22, height);
  PutWord(file + 26, 1);
  PutWord(file + 28, 16);
  PutDword(file + 30, 3);  // BI_BITFIELDS
  PutDword(file + 34, size - kBitmapHeaderBytes);
  PutDword(file + 46, 3);
  PutDword(file + 54, 0xF800);
  PutDword(file + 58, 0x07E0);
  PutDword(file + 62, 0x001F);
  if (rowBytes == 0) return;
  BYTE* out = file + kBitmapHeaderBytes;
  // Counting from height down to 1 keeps the unsigned row from wrapping below zero; height 3
  // copies rows 2, 1, 0.
  for (DWORD row = height; row > 0; --row, out += rowBytes) std::memcpy(out, pixels + rowBytes * (row - 1), rowBytes);
}

}  // namespace

CountedBlock AlbumBitmapFile(DWORD width, DWORD height, const BYTE* pixels) {
  const DWORD size = width == 0 || height == 0 ? kBitmapHeaderBytes : FileSizeOf(width, height);
  CountedBlock file = size ? CountedBlock::Allocate(size) : CountedBlock();
  if (file) FillBitmapFile(file.Get(), size, width, height, pixels);
  return file;
}

CountedBlock ProviderBitmapFile(DWORD width, DWORD height, const BYTE* pixels) {
  if (width == 0 || height == 0) return CountedBlock();
  const DWORD size = FileSizeOf(width, height);
  CountedBlock file = size ? CountedBlock::Allocate(size) : CountedBlock();
  if (!file) {
    DEBLOG(u"No Memory !!!");
    return file;
  }
  FillBitmapFile(file.Get(), size, width, height, pixels);
  return file;
}
