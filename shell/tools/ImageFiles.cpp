// A file is written whole or not at all: every write, flush and close is checked, and
// a failed one removes the regular file it began (never a device or anything else
// that stood at the path). Nothing is printed: libpng's messages go nowhere, and the
// callers learn of a failure from the result and the debug output.
#include "shell/tools/ImageFiles.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cerrno>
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

// Logs the failure; errno keeps its reason for the caller.
void Failed(const char* what, const char* path) {
  const int error = errno;
  NKDbgPrintfW(u"shell::%s: cannot write %s\r\n", platform::Utf8ToUtf16(what).c_str(),
               platform::Utf8ToUtf16(path).c_str());
  errno = error;
}

// A file opened for writing, and whether it is a regular file that a failure removes.
struct OutputFile {
  std::FILE* file = nullptr;
  bool regular = false;
};

// The file at `path`, and whether the path itself names it as a regular file (not
// through a link).
OutputFile Open(const char* path) {
  OutputFile out{std::fopen(path, "wb")};
  struct stat opened {}, named {};
  out.regular = out.file && fstat(fileno(out.file), &opened) == 0 && lstat(path, &named) == 0 &&
                S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  return out;
}

// Flushes and closes the file; on any failure, removes it when it is a regular file.
bool Finish(const OutputFile& out, bool written, const char* what, const char* path) {
  const bool flushed = std::fflush(out.file) == 0;
  const bool closed = std::fclose(out.file) == 0;
  if (written && flushed && closed) return true;
  const int error = errno;
  if (out.regular) std::remove(path);
  errno = error;
  Failed(what, path);
  return false;
}

// libpng's error handler: back to the set-up's jump, without a message.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  if (std::fwrite(data, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png))) != length) png_error(png, "write");
}

void PngFlush(png_structp png) {
  if (std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))) != 0) png_error(png, "flush");
}

bool WritePng(std::FILE* file, const dravik::Image& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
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
  png_set_write_fn(png, file, PngWrite, PngFlush);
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
  const OutputFile out = Open(path);
  if (!out.file) {
    Failed("WriteBmpFile", path);
    return false;
  }
  bool written = std::fwrite(header, sizeof header, 1, out.file) == 1;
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
    written = std::fwrite(row.data(), row.size(), 1, out.file) == 1;
  }
  return Finish(out, written, "WriteBmpFile", path);
}

bool WritePngFile(const dravik::Image& image, const char* path) {
  if (!image.Pixels() || !path) return false;
  const OutputFile out = Open(path);
  if (!out.file) {
    Failed("WritePngFile", path);
    return false;
  }
  const bool written = WritePng(out.file, image);
  return Finish(out, written, "WritePngFile", path);
}

}  // namespace shell
