/*
 * Holds at most one block of RGB565 pixels and replaces it on each load. Both loaders empty the
 * image, check the input, let Allocate install a new block and then fill it, so a refused load
 * leaves nothing of the old picture. The block pointer and both sides change together: either all
 * are set or all are zero.
 */
#include "host/dravik/Image.h"

#include <cstring>
#include <new>

#include "BmpReader.h"
#include "platform/debug_output.h"
#include "platform/wide.h"

namespace dravik {

Image::Image() = default;

Image::~Image() { Clear(); }

void Image::Clear() {
  delete[] m_Pixels;
  m_Pixels = nullptr;
  m_Width = 0;
  m_Height = 0;
}

bool Image::LoadMemory(const BYTE* bytes, DWORD size) {
  Clear();
  bmp::Layout layout;
  if (const char* problem = bmp::ReadLayout(bytes, size, &layout)) {
    NKDbgPrintfW(u"dravik::Image::LoadMemory: %s, image left empty\r\n", platform::Utf8ToUtf16(problem).c_str());
    return false;
  }
  WORD* pixels = Allocate(u"LoadMemory", layout.width, layout.height);
  // Null has two meanings here: a side of 0 counts as a successful load, lack of memory as a
  // failed one.
  if (!pixels) return layout.width == 0 || layout.height == 0;  // a well-formed picture without pixels
  bmp::ReadPixels(bytes, layout, pixels);
  return true;
}

bool Image::LoadPixels(int width, int height, const WORD* pixels) {
  // The old block is freed before `pixels` is read, so the source must not be this image's own
  // pixels.
  Clear();
  const char* problem = nullptr;
  if (width < 0 || height < 0) {
    problem = "bad size";
  } else if (width > bmp::kMaxSide || height > bmp::kMaxSide) {
    problem = "picture too large";
  } else if (!pixels && width > 0 && height > 0) {
    problem = "no pixels";
  }
  if (problem) {
    NKDbgPrintfW(u"dravik::Image::LoadPixels: %s, image left empty\r\n", platform::Utf8ToUtf16(problem).c_str());
    return false;
  }
  WORD* copy = Allocate(u"LoadPixels", width, height);
  if (!copy) return width == 0 || height == 0;
  std::memcpy(copy, pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(WORD));
  return true;
}

// The pixel block of an empty image made width x height (sides checked by the
// caller); null, the image left empty, for a side of 0 or when there is no memory.
WORD* Image::Allocate(const char16_t* operation, int width, int height) {
  if (width == 0 || height == 0) return nullptr;
  // With both sides at most 16384, the block is at most 16384 * 16384 * 2 = 536870912 bytes, which
  // fits a 32-bit size_t.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  WORD* pixels = new (std::nothrow) WORD[count];
  if (!pixels) {
    NKDbgPrintfW(u"dravik::Image::%s: no memory for %d x %d pixels\r\n", operation, width, height);
    return nullptr;
  }
  m_Pixels = pixels;
  m_Width = width;
  m_Height = height;
  return pixels;
}

int Image::GetWidth() const { return m_Width; }

int Image::GetHeight() const { return m_Height; }

WORD Image::GetPixel(int x, int y) const {
  // An empty image has width 0, so every x is refused here and the null block is never read.
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0;
  // Rows have no padding: in an image 4 wide, x = 1, y = 2 is element 2 * 4 + 1 = 9.
  return m_Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) + static_cast<std::size_t>(x)];
}

const WORD* Image::Pixels() const { return m_Pixels; }

}  // namespace dravik
