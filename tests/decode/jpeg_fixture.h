// Patterned JPEGs for the decode tests, written with libjpeg, with an optional Exif
// orientation built by libexif.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

namespace decode_fixture {

// The Exif APP1 payload ("Exif\0\0" and a TIFF block) with IFD 0 Orientation.
inline std::string ExifWithOrientation(int orientation) {
  ExifData* exif = exif_data_new();
  exif_data_set_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_data_type(exif, EXIF_DATA_TYPE_COMPRESSED);
  exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
  exif_data_fix(exif);
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr) {
    entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_entry_unref(entry);
  }
  exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  exif_data_save_data(exif, &bytes, &size);
  std::string payload(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  exif_data_unref(exif);
  return payload;
}

struct Rgb {
  JSAMPLE r, g, b;
};

// The default test pattern: smooth gradients under a coarse checkerboard, so that the
// picture compresses like a photo.
inline Rgb GradientPixel(int x, int y, int width, int height) {
  const bool dark = ((x / 64) + (y / 64)) % 2 == 0;
  return Rgb{static_cast<JSAMPLE>(255 * x / (width > 1 ? width - 1 : 1)),
             static_cast<JSAMPLE>(255 * y / (height > 1 ? height - 1 : 1)), static_cast<JSAMPLE>(dark ? 40 : 200)};
}

// A baseline JPEG of width x height whose pixel (x, y) is pixel(x, y, width, height);
// orientation 0 writes no Exif block.
template <typename PixelFn>
std::string Jpeg(int width, int height, PixelFn pixel, int orientation = 0, int quality = 90) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (orientation != 0) cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (orientation != 0) {
    const std::string exif = ExifWithOrientation(orientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned int>(exif.size()));
  }
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      const Rgb colour = pixel(x, y, width, height);
      row[static_cast<size_t>(x) * 3] = colour.r;
      row[static_cast<size_t>(x) * 3 + 1] = colour.g;
      row[static_cast<size_t>(x) * 3 + 2] = colour.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  std::free(out);
  return bytes;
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
