/*
 * Runs libjpeg as a sequence of phases: the header is read, decoding is started, then each step
 * does one piece of work. A single-scan picture goes straight to output, while a multi-scan one
 * first consumes its whole input. Methods that can raise a libjpeg error call setjmp again on
 * entry, because a jump into a method that has returned is undefined. The row buffers belong to
 * libjpeg's image pool and last until decompression is finished, aborted or destroyed.
 */
#include "jpeg_decoder.h"

#include <cstdint>
#include <utility>

namespace caps {

JpegDecoder::JpegDecoder(ByteSource source, MemoryBudget& budget, bool failOnWarning)
    : source_(std::move(source)), budget_(budget), failOnWarning_(failOnWarning) {}

JpegDecoder::~JpegDecoder() {
  if (created_) jpeg_destroy_decompress(&cinfo_);
}

// For a 4000 × 3000 region going to 1000 × 750, 1 fails (4000 < 8000) and 2 fits exactly (8000 and
// 6000), so the picture is decoded at 2/8. Enlarging falls through to 8, the full size.
int JpegDecoder::ScaleNumerator(const DecodeRegion& region) {
  for (int numerator = 1; numerator < 8; ++numerator) {
    if (std::uint64_t{region.width} * numerator >= std::uint64_t{region.outWidth} * 8 &&
        std::uint64_t{region.height} * numerator >= std::uint64_t{region.outHeight} * 8) {
      return numerator;
    }
  }
  return 8;
}

CapsResult JpegDecoder::ReadHeader(ImageSize* size) {
  if (phase_ != Phase::kNew) return CERR_ILLEGAL_CALL;
  if (setjmp(error_.jump)) return error_.failure;
  // The error manager must be in place before the create call, which can already report errors
  // through it.
  cinfo_.err = InitJpegErrorManager(&error_);
  if (failOnWarning_) FailOnJpegWarnings(&error_);
  // Set before the create call, so that the destructor also cleans up when creation jumps out.
  created_ = true;
  jpeg_create_decompress(&cinfo_);
  // Creation installs libjpeg's own memory manager, so this one can only come after it.
  InstallJpegMemoryManager(reinterpret_cast<j_common_ptr>(&cinfo_), &memory_, &budget_);
  InitJpegSource(&cinfo_, &sourceManager_, &source_);
  jpeg_read_header(&cinfo_, TRUE);
  CapsResult checked = CheckSourceSize(cinfo_.image_width, cinfo_.image_height);
  if (checked != CERR_OK) return checked;
  switch (cinfo_.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: break;
    case JCS_CMYK:
    case JCS_YCCK: cmyk_ = true; break;
    default: return CERR_UNSUPPORTED_IMAGE;
  }
  size->width = cinfo_.image_width;
  size->height = cinfo_.image_height;
  phase_ = Phase::kHeaderRead;
  return CERR_OK;
}

CapsResult JpegDecoder::Start(const DecodeRegion& region, ImageSize* decoded) {
  if (phase_ != Phase::kHeaderRead) return CERR_ILLEGAL_CALL;
  if (setjmp(error_.jump)) return error_.failure;
  cinfo_.scale_num = static_cast<unsigned>(ScaleNumerator(region));
  cinfo_.scale_denom = 8;
  // libjpeg turns YCCK into CMYK but not CMYK into RGB; ConvertCmyk does that last part.
  cinfo_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGB;
  cinfo_.dct_method = JDCT_ISLOW;
  // Must be set before jpeg_start_decompress, which would otherwise absorb every scan of the file
  // in one call.
  cinfo_.buffered_image = jpeg_has_multiple_scans(&cinfo_);
  jpeg_start_decompress(&cinfo_);
  decoded->width = cinfo_.output_width;
  decoded->height = cinfo_.output_height;
  // One iMCU row of output a step.
  rowsPerStep_ = static_cast<JDIMENSION>(cinfo_.max_v_samp_factor * cinfo_.min_DCT_scaled_size);
  // With 4:2:0 chroma a step is 2 × 8 = 16 rows at full size and 2 × 2 = 4 rows at scale 2/8.
  if (rowsPerStep_ < 1) rowsPerStep_ = 1;
  auto common = reinterpret_cast<j_common_ptr>(&cinfo_);
  rows_ = cinfo_.mem->alloc_sarray(common, JPOOL_IMAGE,
                                   cinfo_.output_width * static_cast<JDIMENSION>(cinfo_.output_components),
                                   rowsPerStep_);
  if (cmyk_) {
    rgb_ = static_cast<JSAMPROW>(cinfo_.mem->alloc_large(common, JPOOL_IMAGE, std::size_t{cinfo_.output_width} * 3));
  }
  phase_ = cinfo_.buffered_image ? Phase::kConsuming : Phase::kOutput;
  return CERR_OK;
}

CapsResult JpegDecoder::Step(RowReceiver& receiver, bool* finished) {
  *finished = false;
  switch (phase_) {
    case Phase::kConsuming: return ConsumeInput();
    case Phase::kOutput: return OutputRows(receiver, finished);
    case Phase::kFinished:
    case Phase::kReleased: *finished = true; return CERR_OK;
    default: return CERR_ILLEGAL_CALL;
  }
}

CapsResult JpegDecoder::ConsumeInput() {
  if (setjmp(error_.jump)) return error_.failure;
  int status = jpeg_consume_input(&cinfo_);
  // Checked after each unit, so a stream of endless scans is stopped while it is still being read.
  // At 4000 × 3000 the pixel limit below allows 178 scans.
  if (cinfo_.input_scan_number > CAPS_MAX_JPEG_SCANS) return CERR_CORRUPT_DATA;
  // Every scan walks the whole picture, however little it holds.
  if (std::uint64_t{static_cast<unsigned>(cinfo_.input_scan_number)} * cinfo_.image_width * cinfo_.image_height >
      CAPS_MAX_JPEG_SCAN_PIXELS) {
    return CERR_IMAGE_TOO_LARGE;
  }
  if (status == JPEG_REACHED_EOI) {
    // Output starts only now, on the last scan, so one pass shows all the refinements.
    jpeg_start_output(&cinfo_, cinfo_.input_scan_number);
    phase_ = Phase::kOutput;
  }
  return CERR_OK;
}

const JSAMPLE* JpegDecoder::ConvertCmyk(const JSAMPLE* cmyk) {
  // Adobe writes CMYK inverted (255 is no ink); others write it plain.
  bool inverted = cinfo_.saw_Adobe_marker;
  for (JDIMENSION x = 0; x < cinfo_.output_width; ++x, cmyk += 4) {
    unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int channel = 0; channel < 3; ++channel) {
      unsigned ink = inverted ? cmyk[channel] : 255u - cmyk[channel];
      // Both factors are light left over, 255 meaning no ink, and 127 rounds the division. Plain
      // values of 55 and black 155 become 200 and 100, giving 78.
      rgb_[x * 3 + channel] = static_cast<JSAMPLE>((ink * k + 127) / 255);
    }
  }
  return rgb_;
}

CapsResult JpegDecoder::OutputRows(RowReceiver& receiver, bool* finished) {
  if (setjmp(error_.jump)) return error_.failure;
  JDIMENSION firstRow = cinfo_.output_scanline;
  JDIMENSION got = 0;
  // libjpeg may return fewer rows than asked for, hence the loop; a read of zero rows would
  // otherwise repeat forever.
  while (got < rowsPerStep_ && cinfo_.output_scanline < cinfo_.output_height) {
    JDIMENSION read = jpeg_read_scanlines(&cinfo_, rows_ + got, rowsPerStep_ - got);
    if (read == 0) return CERR_CORRUPT_DATA;
    got += read;
  }
  bool wanted = true;
  for (JDIMENSION row = 0; row < got && wanted; ++row) {
    const JSAMPLE* rgb = cmyk_ ? ConvertCmyk(rows_[row]) : rows_[row];
    wanted = receiver.TakeRow(firstRow + row, rgb);
  }
  if (!wanted || cinfo_.output_scanline >= cinfo_.output_height) {
    // The rows are all here; what follows in the stream is not needed, unless every
    // warning counts: then, after the last row, the rest of the stream up to its end
    // marker is read too, so that data left over before it (coded data out of step)
    // is warned about. A multi-scan stream was read to its end before its output. The
    // whole-image coefficient buffers go back a block a step through ReleaseStep.
    if (failOnWarning_ && cinfo_.output_scanline >= cinfo_.output_height && !cinfo_.buffered_image) {
      // Finishing is legal only once every row has been read. A warning here jumps out, and the
      // step fails although its rows were already delivered.
      jpeg_finish_decompress(&cinfo_);
    }
    phase_ = Phase::kFinished;
    *finished = true;
  }
  return CERR_OK;
}

bool JpegDecoder::ReleaseStep() {
  if (!ReleaseJpegArrayChunk(&memory_)) return false;
  // After a failure or an early stop in another phase, the remaining libjpeg memory is left to the
  // destructor.
  if (phase_ != Phase::kFinished) return true;
  if (setjmp(error_.jump)) return true;
  jpeg_abort_decompress(&cinfo_);
  // Keeps a further call from aborting again, while Step still reports the picture as finished.
  phase_ = Phase::kReleased;
  return true;
}

}  // namespace caps
