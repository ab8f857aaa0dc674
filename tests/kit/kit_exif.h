// Exif blocks for the tests, written with libexif: an orientation and a thumbnail.
#pragma once

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "kit_images.h"

namespace kit_test {

// The APP1 payload ("Exif\0\0" and the TIFF structure) with an orientation in IFD 0
// (none when not given) and a JPEG thumbnail in IFD 1 (none when empty).
inline Bytes MakeExif(std::optional<std::uint16_t> orientation, const Bytes& thumbnail = {},
                      ExifByteOrder order = EXIF_BYTE_ORDER_INTEL) {
  ExifData* data = exif_data_new();
  exif_data_set_byte_order(data, order);
  ExifEntry* make = exif_entry_new();
  exif_content_add_entry(data->ifd[EXIF_IFD_0], make);
  exif_entry_initialize(make, EXIF_TAG_X_RESOLUTION);
  exif_entry_unref(make);
  if (orientation) {
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, order, *orientation);
    exif_entry_unref(entry);
  }
  if (!thumbnail.empty()) {
    data->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
    std::memcpy(data->data, thumbnail.data(), thumbnail.size());
    data->size = static_cast<unsigned int>(thumbnail.size());
  }
  unsigned char* saved = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &saved, &size);
  Bytes bytes(saved, saved + size);
  std::free(saved);
  exif_data_unref(data);
  return bytes;
}

inline Bytes JpegWithExif(const Image& image, const Bytes& exif) {
  JpegOptions options;
  options.app1 = exif;
  return EncodeJpeg(image, options);
}

}  // namespace kit_test
