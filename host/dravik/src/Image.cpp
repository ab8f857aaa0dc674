/*
 * Holds one picture as a block of RGB565 pixels, top row first. LoadMemory drops the old picture,
 * checks the header, allocates, converts and only then sets the members. A failed load therefore
 * leaves an empty image, with null pixels and a size of 0 x 0.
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
  // Succeeds with null pixels, so a true result does not promise that Pixels() is non-null.
  if (layout.width == 0 || layout.height == 0) return true;  // a well-formed picture without pixels
  const std::size_t count = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height);
  // The nothrow form turns a lack of memory into a logged failure instead of an exception.
  WORD* pixels = new (std::nothrow) WORD[count];
  if (!pixels) {
    NKDbgPrintfW(u"dravik::Image::LoadMemory: no memory for %d x %d pixels\r\n", layout.width, layout.height);
    return false;
  }
  bmp::ReadPixels(bytes, layout, pixels);
  m_Pixels = pixels;
  m_Width = layout.width;
  m_Height = layout.height;
  return true;
}

int Image::GetWidth() const { return m_Width; }

int Image::GetHeight() const { return m_Height; }

WORD Image::GetPixel(int x, int y) const {
  // An empty image has size 0 x 0, so this test also keeps the null pixel block from being read.
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0;
  return m_Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) + static_cast<std::size_t>(x)];
}

const WORD* Image::Pixels() const { return m_Pixels; }

}  // namespace dravik
