// JPEG encoding through libjpeg-turbo at the kit's defaults (quality 90, 4:2:0
// chroma) into a kit buffer that grows as the stream is written.
#pragma once

#include "jpeg_library.h"

#include "caps/caps_types.h"
#include "jpeg_error.h"
#include "jpeg_memory.h"
#include "memory_budget.h"

namespace caps {

constexpr int kJpegQuality = 90;

class JpegEncoder {
 public:
  explicit JpegEncoder(MemoryBudget& budget) : budget_(budget) {}
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;
  ~JpegEncoder();

  // Starts the stream of a width × height picture into `output` (from CapsBufferCreate).
  CapsResult Start(CapsBuffer* output, std::uint32_t width, std::uint32_t height);
  // Compresses the next rows of the RGB888 picture (rows of width × 3 bytes);
  // *finished when the stream is complete and the buffer's size is its length.
  CapsResult WriteRows(const std::uint8_t* picture, bool* finished);

 private:
  struct Destination {
    jpeg_destination_mgr pub;  // first, so that cinfo->dest leads back here
    CapsBuffer* buffer;
  };

  static void InitDestination(j_compress_ptr cinfo);
  static boolean EmptyOutputBuffer(j_compress_ptr cinfo);
  static void TermDestination(j_compress_ptr cinfo);

  MemoryBudget& budget_;
  jpeg_compress_struct cinfo_{};
  JpegErrorManager error_{};
  JpegMemoryState memory_{};
  Destination destination_{};
  bool created_ = false;
};

}  // namespace caps
