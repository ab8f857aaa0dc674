// Small files that declare huge pictures: flat colour that the codec packs to almost
// nothing, many progressive scans, interlacing that needs the whole picture at once,
// or a header with no data behind it. Made row by row, so that the writer never holds
// the declared picture.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "support/test_images.h"

namespace crafted_images {

using test_images::Bytes;

// A flat grey JPEG of side × side. With `scans` above 1 it is progressive with that
// many scans: the DC scan, then one-coefficient AC scans and their refinements.
// `keepBytes` (when nonzero) cuts the file there.
inline Bytes FlatJpeg(std::uint32_t side, int scans = 1, std::size_t keepBytes = 0) {
  test_images::JpegMemoryWriter writer;
  jpeg_compress_struct& cinfo = writer.cinfo;
  cinfo.image_width = side;
  cinfo.image_height = side;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  std::vector<jpeg_scan_info> script;
  if (scans > 1) {
    script.push_back(jpeg_scan_info{1, {0}, 0, 0, 0, 0});
    for (int k = 1; k < 64 && static_cast<int>(script.size()) < scans; ++k) {
      script.push_back(jpeg_scan_info{1, {0}, k, k, 0, 7});
      for (int bit = 7; bit > 0 && static_cast<int>(script.size()) < scans; --bit) {
        script.push_back(jpeg_scan_info{1, {0}, k, k, bit, bit - 1});
      }
    }
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(side, 128);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  Bytes bytes = writer.Finish();
  if (keepBytes && keepBytes < bytes.size()) bytes.resize(keepBytes);
  return bytes;
}

// A PNG writer into `bytes`, at the strongest compression.
inline png_structp StartPngWrite(Bytes* bytes, png_infop* info) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  *info = png_create_info_struct(png);
  png_set_write_fn(png, bytes, [](png_structp p, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
    out->insert(out->end(), data, data + length);
  }, nullptr);
  png_set_compression_level(png, 9);
  return png;
}

// A flat RGBA PNG of side × side, Adam7-interlaced when asked.
inline Bytes FlatPng(std::uint32_t side, bool interlaced) {
  Bytes bytes;
  png_infop info = nullptr;
  png_structp png = StartPngWrite(&bytes, &info);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int passes = png_set_interlace_handling(png);
  std::vector<png_byte> row(std::size_t{side} * 4, 200);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < side; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// A flat PNG of width × height with every row Paeth-filtered, the costliest filter to
// undo: a palette of 256 entries, each with an alpha of its own, or grey with a tRNS
// chunk, or any other colour type as it is.
inline Bytes FlatPaethPng(std::uint32_t width, std::uint32_t height, int colourType, int depth) {
  Bytes bytes;
  png_infop info = nullptr;
  png_structp png = StartPngWrite(&bytes, &info);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(256);
  std::vector<png_byte> alphas(256);
  for (unsigned i = 0; i < 256; ++i) {
    palette[i] = png_color{static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
    alphas[i] = static_cast<png_byte>(i * 37);
  }
  png_color_16 transparent{};
  transparent.gray = 1;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), 256);
    png_set_tRNS(png, info, alphas.data(), 256, nullptr);
  } else if (colourType == PNG_COLOR_TYPE_GRAY) {
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = (std::size_t{width} * png_get_channels(png, info) * depth + 7) / 8;
  std::vector<png_byte> row(rowBytes, 0x5a);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// A flat interlaced GIF of side × side.
inline Bytes FlatInterlacedGif(std::uint16_t side) {
  GifColorType entries[4] = {{200, 100, 50}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, entries);
  Bytes bytes;
  int error = 0;
  GifFileType* gif = test_images::OpenGifWriter(&bytes, &error);
  EGifPutScreenDesc(gif, side, side, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, side, side, true, nullptr);
  std::vector<GifByteType> line(side, 0);
  for (std::uint32_t y = 0; y < side; ++y) EGifPutLine(gif, line.data(), side);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// A 24-bit BMP header of side × side followed by a single byte of pixels.
inline Bytes BmpWithoutData(std::uint32_t side) {
  Bytes bytes;
  const std::uint32_t rowBytes = (side * 3 + 3) / 4 * 4;
  const std::uint64_t imageBytes = std::uint64_t{rowBytes} * side;
  bytes.push_back('B');
  bytes.push_back('M');
  test_images::PutLe(bytes, static_cast<std::uint32_t>(54 + imageBytes), 4);
  test_images::PutLe(bytes, 0, 4);
  test_images::PutLe(bytes, 54, 4);
  test_images::PutLe(bytes, 40, 4);
  test_images::PutLe(bytes, side, 4);
  test_images::PutLe(bytes, side, 4);
  test_images::PutLe(bytes, 1, 2);
  test_images::PutLe(bytes, 24, 2);
  test_images::PutLe(bytes, 0, 4);
  test_images::PutLe(bytes, static_cast<std::uint32_t>(imageBytes), 4);
  for (int i = 0; i < 4; ++i) test_images::PutLe(bytes, 0, 4);
  bytes.push_back(0x7F);
  return bytes;
}

}  // namespace crafted_images
