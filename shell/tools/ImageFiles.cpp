// A file is written whole or not at all: a failed write removes what it began.
#include "shell/tools/ImageFiles.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/dravik/Image.h"
#include "platform/debug_output.h"
#include "platform/wide.h"

namespace shell {
namespace {

void ToRgb888(WORD pixel, std::uint8_t* out) {
  const unsigned r = pixel >> 11 & 0x1F, g = pixel >> 5 & 0x3F, b = pixel & 0x1F;
  out[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
  out[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
  out[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
}

void PutDword(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Failed(const char* what, const char* path) {
  NKDbgPrintfW(u"shell::%s: cannot write %s\r\n", platform::Utf8ToUtf16(what).c_str(),
               platform::Utf8ToUtf16(path).c_str());
}

// Closes the file; on failure, removes it.
bool Finish(std::FILE* file, bool written, const char* what, const char* path) {
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path);
  Failed(what, path);
  return false;
}

bool WritePng(std::FILE* file, const dravik::Image& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.GetWidth()) * 3);
  // libpng reports errors by a long jump; nothing here needs destruction between
  // the set-up and the jump but `row`, which lives outside it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Run-length matching after the adaptive row filters: about three times as fast as
  // the default level on the album's pictures, for files some 7% larger.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) ToRgb888(image.GetPixel(x, y), &row[static_cast<std::size_t>(x) * 3]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteBmpFile(const dravik::Image& image, const char* path) {
  if (!image.Pixels() || !path) return false;
  const int width = image.GetWidth(), height = image.GetHeight();
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::uint8_t header[54] = {'B', 'M'};
  PutDword(header + 2, 54 + imageBytes);
  PutDword(header + 10, 54);
  PutDword(header + 14, 40);
  PutDword(header + 18, static_cast<std::uint32_t>(width));
  PutDword(header + 22, static_cast<std::uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  PutDword(header + 34, imageBytes);
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    Failed("WriteBmpFile", path);
    return false;
  }
  bool written = std::fwrite(header, sizeof header, 1, file) == 1;
  std::vector<std::uint8_t> row(rowBytes, 0);
  for (int y = height - 1; written && y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t rgb[3];
      ToRgb888(image.GetPixel(x, y), rgb);
      std::uint8_t* out = &row[static_cast<std::size_t>(x) * 3];
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
    }
    written = std::fwrite(row.data(), row.size(), 1, file) == 1;
  }
  return Finish(file, written, "WriteBmpFile", path);
}

bool WritePngFile(const dravik::Image& image, const char* path) {
  if (!image.Pixels() || !path) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    Failed("WritePngFile", path);
    return false;
  }
  const bool written = WritePng(file, image);
  return Finish(file, written, "WritePngFile", path);
}

}  // namespace shell
