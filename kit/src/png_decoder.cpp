#include "png_decoder.h"

#include <cstring>
#include <utility>

namespace caps {
namespace {

// Bounds on what ancillary chunks may cost (compressed text and ICC profiles).
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;
// Image data is read in pieces this small, so that a cut-short file shows all
// but the last piece's rows.
constexpr std::size_t kImageDataReadBytes = 1024;

[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

std::uint8_t Composite(unsigned value, unsigned alpha, unsigned background) {
  return static_cast<std::uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

PngDecoder::PngDecoder(ByteSource source, MemoryBudget& budget)
    : source_(std::move(source)), reader_(source_), budget_(budget) {}

PngDecoder::~PngDecoder() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

png_voidp PngDecoder::Allocate(png_structp png, png_alloc_size_t size) {
  auto* decoder = static_cast<PngDecoder*>(png_get_mem_ptr(png));
  CapsResult failure = CERR_OK;
  void* block = decoder->budget_.Allocate(size, &failure);
  if (!block) decoder->memoryFailure_ = failure;
  return block;
}

void PngDecoder::Free(png_structp png, png_voidp block) {
  static_cast<PngDecoder*>(png_get_mem_ptr(png))->budget_.Free(block);
}

void PngDecoder::Read(png_structp png, png_bytep data, size_t length) {
  auto* decoder = static_cast<PngDecoder*>(png_get_io_ptr(png));
  if (!decoder->reader_.ReadAll(data, length)) png_error(png, "truncated");
}

CapsResult PngDecoder::ReadHeader(ImageSize* size) {
  if (phase_ != Phase::kNew) return CERR_ILLEGAL_CALL;
  png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, JumpOnError, IgnoreWarning, this, Allocate, Free);
  if (!png_) return memoryFailure_ ? memoryFailure_ : CERR_MEMORY_ALLOCATION_FAILED;
  info_ = png_create_info_struct(png_);
  if (!info_) return Failure();
  if (setjmp(png_jmpbuf(png_))) return Failure();
  png_set_read_fn(png_, this, Read);
  png_set_compression_buffer_size(png_, kImageDataReadBytes);
  png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
  png_set_chunk_cache_max(png_, kMaxCachedChunks);
  png_set_chunk_malloc_max(png_, kMaxChunkBytes);
  png_read_info(png_, info_);
  width_ = png_get_image_width(png_, info_);
  height_ = png_get_image_height(png_, info_);
  CapsResult checked = CheckSourceSize(width_, height_);
  if (checked != CERR_OK) return checked;
  png_set_expand(png_);
  png_set_scale_16(png_);
  png_set_gray_to_rgb(png_);
  passes_ = png_set_interlace_handling(png_);
  png_read_update_info(png_, info_);
  channels_ = png_get_channels(png_, info_);
  rowBytes_ = png_get_rowbytes(png_, info_);
  if ((channels_ != 3 && channels_ != 4) || rowBytes_ != std::size_t{width_} * channels_) return CERR_UNSUPPORTED_IMAGE;
  size->width = width_;
  size->height = height_;
  phase_ = Phase::kHeaderRead;
  return CERR_OK;
}

CapsResult PngDecoder::Start(const DecodeRegion&, ImageSize* decoded) {
  if (phase_ != Phase::kHeaderRead) return CERR_ILLEGAL_CALL;
  std::size_t rows = passes_ > 1 ? height_ : 1;
  CapsResult result = pixels_.Allocate(budget_, rowBytes_ * rows);
  if (result == CERR_OK && channels_ == 4) result = rgb_.Allocate(budget_, std::size_t{width_} * 3);
  if (result != CERR_OK) return result;
  decoded->width = width_;
  decoded->height = height_;
  phase_ = passes_ > 1 ? Phase::kPasses : Phase::kRows;
  return CERR_OK;
}

CapsResult PngDecoder::Step(RowReceiver& receiver, bool* finished) {
  *finished = false;
  switch (phase_) {
    case Phase::kRows: return ReadRows(receiver, finished);
    case Phase::kPasses: return ReadInterlacedRows();
    case Phase::kEmitting: EmitRows(receiver, finished); return CERR_OK;
    case Phase::kFinished: *finished = true; return CERR_OK;
    default: return CERR_ILLEGAL_CALL;
  }
}

const std::uint8_t* PngDecoder::ToRgb(const std::uint8_t* row) {
  if (channels_ == 3) return row;
  std::uint8_t* rgb = rgb_.data();
  for (std::uint32_t x = 0; x < width_; ++x, row += 4, rgb += 3) {
    rgb[0] = Composite(row[0], row[3], kBackgroundRed);
    rgb[1] = Composite(row[1], row[3], kBackgroundGreen);
    rgb[2] = Composite(row[2], row[3], kBackgroundBlue);
  }
  return rgb_.data();
}

CapsResult PngDecoder::ReadRows(RowReceiver& receiver, bool* finished) {
  if (setjmp(png_jmpbuf(png_))) return Failure();
  for (std::uint32_t count = RowsPerStep(width_); count > 0; --count) {
    png_read_row(png_, pixels_.data(), nullptr);
    std::uint32_t y = nextRow_++;
    if (!receiver.TakeRow(y, ToRgb(pixels_.data())) || nextRow_ == height_) {
      phase_ = Phase::kFinished;
      *finished = true;
      break;
    }
  }
  return CERR_OK;
}

CapsResult PngDecoder::ReadInterlacedRows() {
  if (setjmp(png_jmpbuf(png_))) {
    if (memoryFailure_) return memoryFailure_;
    // Damaged or cut short: the passes read so far make the picture, black where
    // the first pass never came.
    if (pass_ == 0) std::memset(pixels_.data() + rowBytes_ * nextRow_, 0, rowBytes_ * (height_ - nextRow_));
    phase_ = Phase::kEmitting;
    nextRow_ = 0;
    return CERR_OK;
  }
  for (std::uint32_t count = RowsPerStep(width_); count > 0; --count) {
    // Later passes fill in the rows of the first; each row is cleared as it is reached.
    if (pass_ == 0) std::memset(pixels_.data() + rowBytes_ * nextRow_, 0, rowBytes_);
    png_read_row(png_, pixels_.data() + rowBytes_ * nextRow_, nullptr);
    if (++nextRow_ < height_) continue;
    nextRow_ = 0;
    if (++pass_ == passes_) {
      phase_ = Phase::kEmitting;
      break;
    }
  }
  return CERR_OK;
}

void PngDecoder::EmitRows(RowReceiver& receiver, bool* finished) {
  for (std::uint32_t count = RowsPerStep(width_); count > 0; --count) {
    std::uint32_t y = nextRow_++;
    if (!receiver.TakeRow(y, ToRgb(pixels_.data() + rowBytes_ * y)) || nextRow_ == height_) {
      phase_ = Phase::kFinished;
      *finished = true;
      break;
    }
  }
}

}  // namespace caps
