// JPEG (baseline, progressive and multi-scan) through libjpeg-turbo, shrunk on load
// by DCT scaling. Multi-scan images are read in buffered-image mode, so that the
// input is consumed a unit at a time too.
#pragma once

#include "jpeg_library.h"

#include "decoder.h"
#include "jpeg_error.h"
#include "jpeg_memory.h"
#include "jpeg_source.h"

namespace caps {

class JpegDecoder final : public Decoder {
 public:
  // With `failOnWarning` every warning of libjpeg about the data fails the decode.
  JpegDecoder(ByteSource source, MemoryBudget& budget, bool failOnWarning);
  ~JpegDecoder() override;

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;
  bool ReleaseStep() override;

  // The smallest scale M (of M/8) whose output still covers the region's output
  // size in both directions.
  static int ScaleNumerator(const DecodeRegion& region);

 private:
  enum class Phase { kNew, kHeaderRead, kConsuming, kOutput, kFinished, kReleased };

  CapsResult ConsumeInput();
  CapsResult OutputRows(RowReceiver& receiver, bool* finished);
  const JSAMPLE* ConvertCmyk(const JSAMPLE* cmyk);

  ByteSource source_;
  MemoryBudget& budget_;
  const bool failOnWarning_;
  jpeg_decompress_struct cinfo_{};
  JpegErrorManager error_{};
  JpegSourceManager sourceManager_{};
  JpegMemoryState memory_{};
  bool created_ = false;
  Phase phase_ = Phase::kNew;
  bool cmyk_ = false;
  JSAMPARRAY rows_ = nullptr;
  JDIMENSION rowsPerStep_ = 0;
  JSAMPROW rgb_ = nullptr;
};

}  // namespace caps
