/*
 * Decodes the first image of a GIF into RGB rows the size of the logical screen, a bounded number
 * of rows per call. Control runs through phase_: ReadHeader, then Start, then Step until it
 * reports finished; a call out of turn gets CERR_ILLEGAL_CALL. A plain image goes line by line
 * from giflib through ComposeRow to the receiver. An interlaced one is first collected in
 * assembled_ and emitted afterwards, with lineStep_ tying stored lines, output rows and screen
 * rows together.
 */
#include "gif_decoder.h"

#include <cstring>
#include <utility>

namespace caps {
namespace {

constexpr std::uint32_t kPassStart[] = {0, 4, 2, 1};
constexpr std::uint32_t kPassStep[] = {8, 8, 4, 2};

}  // namespace

// reader_ is built from the member source_, not from the parameter, which has been moved from by
// then. This relies on source_ being declared before reader_.
GifDecoder::GifDecoder(ByteSource source, MemoryBudget& budget)
    : source_(std::move(source)), reader_(source_), budget_(budget) {}

GifDecoder::~GifDecoder() {
  if (gif_) DGifCloseFile(gif_, nullptr);
}

// giflib's input callback. UserData is the pointer given to DGifOpen, so the decoder must stay at
// the same address while gif_ is open. A count below the requested length tells giflib that the
// data ran out.
int GifDecoder::Read(GifFileType* gif, GifByteType* into, int length) {
  if (length <= 0) return 0;
  auto* decoder = static_cast<GifDecoder*>(gif->UserData);
  return static_cast<int>(decoder->reader_.Read(into, static_cast<std::size_t>(length)));
}

CapsResult GifDecoder::ReadHeader(ImageSize* size) {
  if (phase_ != Phase::kNew) return CERR_ILLEGAL_CALL;
  int error = 0;
  gif_ = DGifOpen(this, Read, &error);
  if (!gif_) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? CERR_MEMORY_ALLOCATION_FAILED : CERR_CORRUPT_DATA;
  CapsResult found = FindFirstImage();
  if (found != CERR_OK) return found;
  const GifImageDesc& image = gif_->Image;
  // Rejecting negative values here keeps the unsigned conversions below from wrapping.
  if (image.Left < 0 || image.Top < 0 || image.Width <= 0 || image.Height <= 0) return CERR_CORRUPT_DATA;
  imageLeft_ = static_cast<std::uint32_t>(image.Left);
  imageTop_ = static_cast<std::uint32_t>(image.Top);
  imageWidth_ = static_cast<std::uint32_t>(image.Width);
  imageHeight_ = static_cast<std::uint32_t>(image.Height);
  interlaced_ = image.Interlace;
  CapsResult checked = CheckSourceSize(imageWidth_, imageHeight_);
  if (checked != CERR_OK) return checked;
  if (gif_->SWidth > 0 && gif_->SHeight > 0) {
    screenWidth_ = static_cast<std::uint32_t>(gif_->SWidth);
    screenHeight_ = static_cast<std::uint32_t>(gif_->SHeight);
  } else {
    // Without a screen size the canvas reaches just to the image's far edges: left 10 and width 50
    // give a screen 60 wide.
    screenWidth_ = imageLeft_ + imageWidth_;
    screenHeight_ = imageTop_ + imageHeight_;
  }
  checked = CheckSourceSize(screenWidth_, screenHeight_);
  if (checked != CERR_OK) return checked;
  // The image's own colour table takes precedence over the screen's.
  const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif_->SColorMap;
  if (!colours) return CERR_CORRUPT_DATA;
  // FindFirstImage must have run already, since the palette overwrites the entry of
  // transparentIndex_.
  BuildPalette(colours);
  size->width = screenWidth_;
  size->height = screenHeight_;
  phase_ = Phase::kHeaderRead;
  return CERR_OK;
}

// Reads the records up to the first image descriptor, keeping the transparent
// colour of the graphic control extension before it.
CapsResult GifDecoder::FindFirstImage() {
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif_, &record) == GIF_ERROR) return CERR_CORRUPT_DATA;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      return DGifGetImageDesc(gif_) == GIF_ERROR ? CERR_CORRUPT_DATA : CERR_OK;
    }
    // The terminator record ends up here too, so a GIF without an image counts as corrupt.
    if (record != EXTENSION_RECORD_TYPE) return CERR_CORRUPT_DATA;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return CERR_CORRUPT_DATA;
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
      GraphicsControlBlock control{};
      // block[0] is the length of the sub-block and its data starts one byte later. A later
      // control extension replaces an earlier one, including with NO_TRANSPARENT_COLOR.
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        transparentIndex_ = control.TransparentColor;
      }
    }
    // The remaining sub-blocks must be read to their end, where giflib sets block to null;
    // otherwise the next record type would be taken from extension data.
    while (block) {
      if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return CERR_CORRUPT_DATA;
    }
  }
}

// Entries beyond the colour table stay zero, that is black, so an index from 0 to 255 can be
// looked up without a range check. The transparent entry is painted last, over its table colour,
// and may lie beyond the table's count.
void GifDecoder::BuildPalette(const ColorMapObject* colours) {
  int count = colours->ColorCount < 256 ? colours->ColorCount : 256;
  for (int index = 0; index < count; ++index) {
    palette_[index * 3] = colours->Colors[index].Red;
    palette_[index * 3 + 1] = colours->Colors[index].Green;
    palette_[index * 3 + 2] = colours->Colors[index].Blue;
  }
  if (transparentIndex_ >= 0 && transparentIndex_ < 256) {
    palette_[transparentIndex_ * 3] = kBackgroundRed;
    palette_[transparentIndex_ * 3 + 1] = kBackgroundGreen;
    palette_[transparentIndex_ * 3 + 2] = kBackgroundBlue;
  }
}

CapsResult GifDecoder::Start(const DecodeRegion& region, ImageSize* decoded) {
  if (phase_ != Phase::kHeaderRead) return CERR_ILLEGAL_CALL;
  if (interlaced_) {
    // The fewest passes that still leave the final resampling a factor of two.
    for (std::uint32_t step = 8, passes = 1; step > 1; step /= 2, ++passes) {
      // With a region 900 high and an output 100 high, step 8 would need 1600 rows and fails,
      // while step 4 needs 800 and fits, so two passes are read. If no step fits, lineStep_ stays
      // 1 and four passes are read.
      if (std::uint64_t{region.height} >= std::uint64_t{region.outHeight} * 2 * step) {
        lineStep_ = step;
        passes_ = static_cast<int>(passes);
        break;
      }
    }
  }
  std::size_t lineCount = interlaced_ ? (imageHeight_ + lineStep_ - 1) / lineStep_ : 1;
  CapsResult result = interlaced_ ? assembled_.Allocate(budget_, imageWidth_, static_cast<std::uint32_t>(lineCount))
                                  : lines_.Allocate(budget_, imageWidth_);
  if (result == CERR_OK && interlaced_) result = lineRead_.Allocate(budget_, lineCount, true);
  if (result == CERR_OK) result = rgb_.Allocate(budget_, std::size_t{screenWidth_} * 3);
  if (result != CERR_OK) return result;
  // Only the height shrinks with lineStep_; rows keep the full screen width.
  decoded->width = screenWidth_;
  decoded->height = (screenHeight_ + lineStep_ - 1) / lineStep_;
  phase_ = interlaced_ ? Phase::kPasses : Phase::kRows;
  return CERR_OK;
}

CapsResult GifDecoder::Step(RowReceiver& receiver, bool* finished) {
  *finished = false;
  switch (phase_) {
    case Phase::kRows: return ReadRows(receiver, finished);
    case Phase::kPasses: return ReadInterlacedLines();
    case Phase::kEmitting: EmitRows(receiver, finished); return CERR_OK;
    case Phase::kFinished: *finished = true; return CERR_OK;
    default: return CERR_ILLEGAL_CALL;
  }
}

// The result points into rgb_ and is overwritten by the next call, so the receiver has to be done
// with a row before the next one is composed.
const std::uint8_t* GifDecoder::ComposeRow(const GifPixelType* line) {
  std::uint8_t* rgb = rgb_.data();
  for (std::uint32_t x = 0; x < screenWidth_; ++x) {
    rgb[x * 3] = kBackgroundRed;
    rgb[x * 3 + 1] = kBackgroundGreen;
    rgb[x * 3 + 2] = kBackgroundBlue;
  }
  if (!line || imageLeft_ >= screenWidth_) return rgb;
  // Cuts the image at the screen's right edge: on a screen 100 wide, an image at left 90 and 20
  // wide shows 10 pixels. The return above keeps the subtraction from wrapping.
  std::uint32_t visible = screenWidth_ - imageLeft_ < imageWidth_ ? screenWidth_ - imageLeft_ : imageWidth_;
  std::uint8_t* out = rgb + std::size_t{imageLeft_} * 3;
  for (std::uint32_t x = 0; x < visible; ++x, out += 3) std::memcpy(out, palette_ + line[x] * 3, 3);
  return rgb;
}

CapsResult GifDecoder::ReadRows(RowReceiver& receiver, bool* finished) {
  for (std::uint32_t count = RowsPerStep(screenWidth_); count > 0; --count) {
    std::uint32_t y = nextRow_;
    const GifPixelType* line = nullptr;
    if (ImageCoversRow(y)) {
      // giflib hands out lines strictly in order, so one line is read per covered row, and lines
      // below the screen are never read.
      if (DGifGetLine(gif_, lines_.data(), static_cast<int>(imageWidth_)) == GIF_ERROR) return CERR_CORRUPT_DATA;
      line = lines_.data();
    }
    ++nextRow_;
    if (!receiver.TakeRow(y, ComposeRow(line)) || nextRow_ == screenHeight_) {
      phase_ = Phase::kFinished;
      *finished = true;
      break;
    }
  }
  return CERR_OK;
}

CapsResult GifDecoder::ReadInterlacedLines() {
  for (std::uint32_t count = RowsPerStep(imageWidth_); count > 0 && pass_ < passes_; --count) {
    while (pass_ < passes_ && kPassStart[pass_] + passLine_ * kPassStep[pass_] >= imageHeight_) {
      ++pass_;
      passLine_ = 0;
    }
    if (pass_ == passes_) break;
    // The lines of the passes read are all multiples of the step.
    std::uint32_t line = (kPassStart[pass_] + passLine_ * kPassStep[pass_]) / lineStep_;
    if (DGifGetLine(gif_, assembled_.Row(line), static_cast<int>(imageWidth_)) ==
        GIF_ERROR) {
      // Damaged or cut short: the lines read so far make the picture.
      pass_ = passes_;
      break;
    }
    // Set only after a complete read, so a line that failed halfway is shown as background by
    // EmitRows.
    lineRead_[line] = 1;
    ++passLine_;
  }
  if (pass_ == passes_) phase_ = Phase::kEmitting;
  return CERR_OK;
}

void GifDecoder::EmitRows(RowReceiver& receiver, bool* finished) {
  const std::uint32_t rows = (screenHeight_ + lineStep_ - 1) / lineStep_;
  for (std::uint32_t count = RowsPerStep(screenWidth_); count > 0; --count) {
    std::uint32_t row = nextRow_++;
    std::uint32_t y = row * lineStep_;  // the screen row it stands for
    const GifPixelType* line = nullptr;
    if (ImageCoversRow(y)) {
      std::uint32_t stored = (y - imageTop_) / lineStep_;
      if (lineRead_[stored]) line = assembled_.Row(stored);
    }
    if (!receiver.TakeRow(row, ComposeRow(line)) || nextRow_ == rows) {
      phase_ = Phase::kFinished;
      *finished = true;
      break;
    }
  }
}

}  // namespace caps
