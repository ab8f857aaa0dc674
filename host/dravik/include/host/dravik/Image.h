// dravik::Image: a picture of the UI engine, 16-bit RGB565 pixels held by the engine.
// Services build it in place, load it from an in-memory BMP or from RGB565 pixels and
// hand it to scripts; the shell's tools write it out as a file a person can open.
//
// Every operation that allocates or frees lives in the engine's library, never inline
// here: a service module keeps its own allocator, and a block must be freed by the
// library that allocated it.
#pragma once

#include "platform/types.h"

namespace dravik {

class Image {
 public:
  Image();
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Empties the image: width and height 0.
  void Clear();
  // Takes a copy of a Windows BMP held in memory (16 bits per pixel with RGB565
  // bit fields, or 24 or 32 bits); the caller may free its block right after. A block
  // that is not such a BMP leaves the image empty and gives false.
  bool LoadMemory(const BYTE* bytes, DWORD size);
  // Takes a copy of width x height RGB565 pixels, rows top first, no padding; the
  // same sizes as LoadMemory are accepted (a side of 0 loads an empty image). Other
  // sizes, or no pixels for a picture that has some, leave the image empty and give
  // false.
  bool LoadPixels(int width, int height, const WORD* pixels);
  // 0 for an empty image.
  int GetWidth() const;
  int GetHeight() const;
  // The RGB565 pixel at column x of row y, row 0 the top; 0 outside the image.
  WORD GetPixel(int x, int y) const;
  // The rows, top first, `GetWidth()` pixels each, no padding; null when empty.
  const WORD* Pixels() const;

 private:
  WORD* Allocate(const char16_t* operation, int width, int height);

  WORD* m_Pixels = nullptr;
  int m_Width = 0;
  int m_Height = 0;
};

}  // namespace dravik
