#include "png_decoder.h"

#include <algorithm>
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

// (value * alpha + background * (255 - alpha) + 127) / 255, without the division
// (exact for every value and alpha).
std::uint8_t Composite(unsigned value, unsigned alpha, unsigned background) {
  const unsigned sum = value * alpha + background * (255 - alpha) + 127;
  return static_cast<std::uint8_t>((sum + 1 + (sum >> 8)) >> 8);
}

// Every composite over the background, by alpha and value: a look-up costs half
// the arithmetic. The background is one grey, so one table serves all channels.
static_assert(kBackgroundRed == kBackgroundGreen && kBackgroundGreen == kBackgroundBlue);
struct CompositeTable {
  CompositeTable() {
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
      for (unsigned value = 0; value < 256; ++value) over[alpha][value] = Composite(value, alpha, kBackgroundRed);
    }
  }
  std::uint8_t over[256][256];
};

const CompositeTable& Composites() {
  static const CompositeTable table;
  return table;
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
  // The image data's own checksum costs a pass over every inflated byte and guards
  // nothing that the decoding does not: damaged data still decodes to bounded rows.
  png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_compression_buffer_size(png_, kImageDataReadBytes);
  png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
  png_set_chunk_cache_max(png_, kMaxCachedChunks);
  png_set_chunk_malloc_max(png_, kMaxChunkBytes);
  png_read_info(png_, info_);
  width_ = png_get_image_width(png_, info_);
  height_ = png_get_image_height(png_, info_);
  CapsResult checked = CheckSourceSize(width_, height_);
  if (checked != CERR_OK) return checked;
  const int colourType = png_get_color_type(png_, info_);
  const int depth = png_get_bit_depth(png_, info_);
  sourceBits_ = depth * png_get_channels(png_, info_);
  // Palette samples and grey levels come a byte each and go through a table of
  // colours, transparency composited in it; only a 16-bit grey's transparency needs
  // the sample itself, so it becomes an alpha channel. Grey stays one channel.
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY;
  const bool tableColours =
      colourType == PNG_COLOR_TYPE_PALETTE || (grey && (depth <= 8 || !png_get_valid(png_, info_, PNG_INFO_tRNS)));
  if (tableColours) {
    png_set_packing(png_);
    if (!FillColourTable(colourType, depth)) return CERR_CORRUPT_DATA;
  } else {
    png_set_expand(png_);
  }
  png_set_scale_16(png_);
  interlaced_ = png_get_interlace_type(png_, info_) == PNG_INTERLACE_ADAM7;
  png_read_update_info(png_, info_);
  channels_ = png_get_channels(png_, info_);
  rowBytes_ = png_get_rowbytes(png_, info_);
  const bool channelsKnown = tableColours ? channels_ == 1 : channels_ >= 2 && channels_ <= 4;
  if (!channelsKnown || rowBytes_ != std::size_t{width_} * channels_) return CERR_UNSUPPORTED_IMAGE;
  size->width = width_;
  size->height = height_;
  phase_ = Phase::kHeaderRead;
  return CERR_OK;
}

CapsResult PngDecoder::Start(const DecodeRegion& region, ImageSize* decoded) {
  if (phase_ != Phase::kHeaderRead) return CERR_ILLEGAL_CALL;
  gridWidth_ = width_;
  gridHeight_ = height_;
  if (interlaced_) {
    // The coarsest grid of the passes that still leaves the final resampling a
    // factor of two: the first pass holds every 8th pixel of every 8th row, the first
    // three every 4th, the first five every 2nd.
    passes_ = 7;
    for (std::uint32_t step = 8, passes = 1; step > 1; step /= 2, passes += 2) {
      if (std::uint64_t{region.width} >= std::uint64_t{region.outWidth} * 2 * step &&
          std::uint64_t{region.height} >= std::uint64_t{region.outHeight} * 2 * step) {
        gridStep_ = step;
        passes_ = static_cast<int>(passes);
        break;
      }
    }
    gridWidth_ = (width_ + gridStep_ - 1) / gridStep_;
    gridHeight_ = (height_ + gridStep_ - 1) / gridStep_;
  }
  // Inflating costs by the byte, however little the file holds.
  const std::uint64_t allowed =
      std::max<std::uint64_t>(CAPS_PNG_INFLATE_FLOOR, std::uint64_t{CAPS_MAX_PNG_INFLATE_RATIO} * source_.Size());
  if (InflatedBytes() > allowed) return CERR_IMAGE_TOO_LARGE;
  gridRowBytes_ = std::size_t{gridWidth_} * channels_;
  CapsResult result = interlaced_ ? assembled_.Allocate(budget_, gridRowBytes_, gridHeight_)
                                  : pixels_.Allocate(budget_, rowBytes_);
  if (result == CERR_OK && interlaced_) result = passRow_.Allocate(budget_, rowBytes_);
  if (result == CERR_OK && channels_ != 3) result = rgb_.Allocate(budget_, std::size_t{gridWidth_} * 3);
  if (result != CERR_OK) return result;
  decoded->width = gridWidth_;
  decoded->height = gridHeight_;
  pass_ = 0;
  nextRow_ = 0;
  phase_ = interlaced_ ? Phase::kPasses : Phase::kRows;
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

std::uint64_t PngDecoder::InflatedBytes() const {
  // Each row is a filter byte and its packed pixels.
  auto rowBytes = [this](std::uint64_t columns) { return 1 + (columns * sourceBits_ + 7) / 8; };
  if (!interlaced_) return height_ * rowBytes(width_);
  std::uint64_t bytes = 0;
  for (int pass = 0; pass < passes_; ++pass) {
    const std::uint32_t columns = PNG_PASS_COLS(width_, pass);
    if (columns != 0) bytes += PNG_PASS_ROWS(height_, pass) * rowBytes(columns);
  }
  return bytes;
}

bool PngDecoder::FillColourTable(int colourType, int depth) {
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p transparent = nullptr;
  const bool hasTransparency = png_get_tRNS(png_, info_, &alphas, &alphaCount, &transparent) != 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(png_, info_, &palette, &count)) return false;
    if (!hasTransparency) alphaCount = 0;
    // Indices past the palette show black, as libpng expands them.
    for (int index = 0; index < 256; ++index) {
      const png_color colour = index < count ? palette[index] : png_color{0, 0, 0};
      const unsigned alpha = index < alphaCount ? alphas[index] : 255;
      colours_[index][0] = Composite(colour.red, alpha, kBackgroundRed);
      colours_[index][1] = Composite(colour.green, alpha, kBackgroundGreen);
      colours_[index][2] = Composite(colour.blue, alpha, kBackgroundBlue);
    }
    return true;
  }
  // Grey levels scaled to 8 bits (a 16-bit grey arrives scaled by libpng); the
  // sample that tRNS names (within the depth) shows the background.
  const unsigned maximum = depth == 16 ? 255 : (1u << depth) - 1;
  const bool transparency = depth <= 8 && hasTransparency && transparent;
  for (unsigned sample = 0; sample < 256; ++sample) {
    const auto level = static_cast<std::uint8_t>(sample <= maximum ? sample * 255 / maximum : 0);
    const bool clear = transparency && sample == (transparent->gray & maximum);
    colours_[sample][0] = clear ? kBackgroundRed : level;
    colours_[sample][1] = clear ? kBackgroundGreen : level;
    colours_[sample][2] = clear ? kBackgroundBlue : level;
  }
  return true;
}

const std::uint8_t* PngDecoder::ToRgb(const std::uint8_t* row) {
  if (channels_ == 3) return row;
  std::uint8_t* rgb = rgb_.data();
  const CompositeTable& table = Composites();
  const std::uint32_t width = gridWidth_;  // a local: the byte writes could alias a member
  switch (channels_) {
    case 1:
      for (std::uint32_t x = 0; x < width; ++x, rgb += 3) std::memcpy(rgb, colours_[row[x]], 3);
      break;
    case 2:
      for (std::uint32_t x = 0; x < width; ++x, row += 2, rgb += 3) rgb[0] = rgb[1] = rgb[2] = table.over[row[1]][row[0]];
      break;
    default:
      for (std::uint32_t x = 0; x < width; ++x, row += 4, rgb += 3) {
        const std::uint8_t* over = table.over[row[3]];
        rgb[0] = over[row[0]];
        rgb[1] = over[row[1]];
        rgb[2] = over[row[2]];
      }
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

void PngDecoder::PlacePassRow(std::uint32_t row) {
  const std::uint32_t y = PNG_PASS_START_ROW(pass_) + row * PNG_PASS_ROW_OFFSET(pass_);
  const std::uint32_t columns = PNG_PASS_COLS(width_, pass_);
  const std::uint32_t firstX = PNG_PASS_START_COL(pass_);
  const std::uint32_t stepX = PNG_PASS_COL_OFFSET(pass_);
  // The passes read start and step on the grid's lines and columns.
  std::uint8_t* out = assembled_.Row(y / gridStep_);
  const std::size_t cellStep = std::size_t{stepX / gridStep_} * channels_;
  const std::uint8_t* in = passRow_.data();
  std::size_t at = std::size_t{firstX / gridStep_} * channels_;
  for (std::uint32_t i = 0; i < columns; ++i, in += channels_, at += cellStep) std::memcpy(out + at, in, channels_);
}

CapsResult PngDecoder::ReadInterlacedRows() {
  if (setjmp(png_jmpbuf(png_))) {
    if (memoryFailure_) return memoryFailure_;
    // Damaged or cut short: the passes read so far make the picture.
    phase_ = Phase::kEmitting;
    nextRow_ = 0;
    return CERR_OK;
  }
  std::uint32_t pixels = 0;
  while (pass_ < passes_ && pixels < kStepPixels) {
    // libpng passes over the passes that hold no pixel of the picture.
    const std::uint32_t columns = PNG_PASS_COLS(width_, pass_);
    const std::uint32_t rows = PNG_PASS_ROWS(height_, pass_);
    if (columns == 0 || rows == 0 || nextRow_ == rows) {
      ++pass_;
      nextRow_ = 0;
      continue;
    }
    if (pass_ == 0) {
      // Each row of the first pass clears the assembled rows down to the next one:
      // cells that no later pass reaches (data cut short) stay black, and rows that
      // the first pass never reached show the background.
      std::uint64_t band = (std::uint64_t{nextRow_} * 8 + 8 + gridStep_ - 1) / gridStep_;
      std::uint32_t end = band < gridHeight_ ? static_cast<std::uint32_t>(band) : gridHeight_;
      for (; clearedRows_ < end; ++clearedRows_) std::memset(assembled_.Row(clearedRows_), 0, gridRowBytes_);
    }
    png_read_row(png_, passRow_.data(), nullptr);
    PlacePassRow(nextRow_++);
    pixels += columns;
  }
  if (pass_ == passes_) {
    // The rest of the data holds only finer passes than the picture needs.
    phase_ = Phase::kEmitting;
    nextRow_ = 0;
  }
  return CERR_OK;
}

void PngDecoder::EmitRows(RowReceiver& receiver, bool* finished) {
  for (std::uint32_t count = RowsPerStep(gridWidth_); count > 0; --count) {
    std::uint32_t y = nextRow_++;
    bool wanted = y < clearedRows_ ? receiver.TakeRow(y, ToRgb(assembled_.Row(y)))
                                   : receiver.TakeBackgroundRow(y);
    if (!wanted || nextRow_ == gridHeight_) {
      phase_ = Phase::kFinished;
      *finished = true;
      break;
    }
  }
}

}  // namespace caps
