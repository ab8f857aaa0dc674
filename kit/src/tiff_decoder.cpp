/*
 * Turns a TIFF into opaque RGB rows and hands them to a RowReceiver, the picture's top row first.
 * ReadHeader opens the libtiff handle, Start chooses between scanlines and RGBA bands, and Step
 * follows that choice until it reports finished; calls out of this order get CERR_ILLEGAL_CALL.
 * Both paths share tiff_, rgb_ and nextRow_, the next picture row to deliver, and nextRow_
 * reaching height_ ends the decoding. libtiff reads the source through the static callbacks, whose
 * handle is the decoder itself.
 */
#include "tiff_decoder.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace caps {
namespace {

// No single block of libtiff's own may be larger.
constexpr tmsize_t kMaxLibraryBlock = 64 << 20;

// A premultiplied colour over the background.
std::uint8_t OverBackground(std::uint32_t premultiplied, std::uint32_t alpha, unsigned background) {
  // With alpha 128, a premultiplied 100 over background 255 gives 100 + (255 * 127 + 127) / 255 =
  // 227. The clamp below is for data whose colour exceeds its alpha: 200 with alpha 100 over 255
  // would give 355 and wrap in a byte.
  unsigned value = premultiplied + (background * (255 - alpha) + 127) / 255;
  return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

TiffDecoder::TiffDecoder(ByteSource source, MemoryBudget& budget) : source_(std::move(source)), budget_(budget) {}

// The RGBA image works on the open handle, so it ends before the handle closes. This also cleans
// up after a ReadHeader or Start that failed halfway.
TiffDecoder::~TiffDecoder() {
  if (imageBegun_) library_->RGBAImageEnd(&image_);
  if (tiff_) library_->Close(tiff_);
}

tmsize_t TiffDecoder::Read(thandle_t handle, void* into, tmsize_t length) {
  auto* decoder = static_cast<TiffDecoder*>(handle);
  if (length <= 0) return 0;
  std::size_t got = decoder->source_.ReadAt(decoder->position_, into, static_cast<std::size_t>(length));
  // Advances by what was really read, so a short read at the end of the data leaves the position
  // true; libtiff sees the short count and treats it as a failed read.
  decoder->position_ += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t TiffDecoder::Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t TiffDecoder::Seek(thandle_t handle, toff_t offset, int whence) {
  auto* decoder = static_cast<TiffDecoder*>(handle);
  switch (whence) {
    case SEEK_SET: decoder->position_ = offset; break;
    // toff_t is unsigned, so a backward seek arrives as a huge offset and the sum wraps to the
    // right place: 100 plus the unsigned form of -20 is 80.
    case SEEK_CUR: decoder->position_ += offset; break;
    case SEEK_END: decoder->position_ = decoder->source_.Size() + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return decoder->position_;
}

// The source belongs to the decoder, so closing the handle releases nothing here.
int TiffDecoder::Close(thandle_t) { return 0; }
toff_t TiffDecoder::Size(thandle_t handle) { return static_cast<TiffDecoder*>(handle)->source_.Size(); }
// Zero means that no mapping is available, which keeps libtiff on Read and Seek.
int TiffDecoder::Map(thandle_t, void**, toff_t*) { return 0; }
void TiffDecoder::Unmap(thandle_t, void*, toff_t) {}
// A nonzero result tells libtiff that the message is dealt with, so it does not go on to the
// global handler.
int TiffDecoder::IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

CapsResult TiffDecoder::ReadHeader(ImageSize* size) {
  if (tiff_) return CERR_ILLEGAL_CALL;
  library_ = LoadedTiffLibrary();
  if (!library_) return CERR_UNSUPPORTED_IMAGE;
  TIFFOpenOptions* options = library_->OpenOptionsAlloc();
  if (!options) return CERR_MEMORY_ALLOCATION_FAILED;
  library_->OpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryBlock);
  library_->OpenOptionsSetErrorHandlerExtR(options, IgnoreMessage, nullptr);
  library_->OpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
  tiff_ = library_->ClientOpenExt("image", "rm", this, Read, Write, Seek, Close, Size, Map, Unmap, options);
  // libtiff takes the settings over while opening, so the options can go at once, whether or not
  // the open succeeded.
  library_->OpenOptionsFree(options);
  if (!tiff_) return CERR_CORRUPT_DATA;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!library_->GetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) ||
      !library_->GetField(tiff_, TIFFTAG_IMAGELENGTH, &height)) {
    return CERR_CORRUPT_DATA;
  }
  CapsResult checked = CheckSourceSize(width, height);
  if (checked != CERR_OK) return checked;
  char message[1024];
  // Asked before Start picks a path, so an image that the RGBA interface cannot read is refused
  // here with the header.
  if (!library_->RGBAImageOK(tiff_, message)) return CERR_UNSUPPORTED_IMAGE;
  width_ = width;
  height_ = height;
  size->width = width;
  size->height = height;
  return CERR_OK;
}

// False is no error: it sends the image to the RGBA bands. Fields already set by then do no harm,
// as only the scanline path reads them.
bool TiffDecoder::ChooseScanlineLayout() {
  std::uint16_t bits = 0, planes = 0, photometric = 0, orientation = 0;
  library_->GetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
  library_->GetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
  library_->GetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planes);
  library_->GetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
  if (library_->IsTiled(tiff_) || bits != 8 || planes != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT)
    return false;
  if (!library_->GetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  // Without the tag extraCount stays 0 and the image counts as opaque. A single extra sample that
  // is not alpha leaves hasAlpha_ false, so RGB with such a sample has 4 samples where 3 are
  // wanted below and goes to the RGBA bands.
  if (library_->GetField(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount == 1) {
    hasAlpha_ = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
    premultiplied_ = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  } else if (extraCount != 0) {
    return false;
  }
  switch (photometric) {
    case PHOTOMETRIC_RGB:
      layout_ = Layout::kRgb;
      return samples_ == 3 + (hasAlpha_ ? 1 : 0);
    case PHOTOMETRIC_MINISBLACK:
      layout_ = Layout::kGrey;
      return samples_ == 1 + (hasAlpha_ ? 1 : 0);
    case PHOTOMETRIC_MINISWHITE:
      layout_ = Layout::kMinIsWhite;
      return samples_ == 1 && !hasAlpha_;
    case PHOTOMETRIC_PALETTE: {
      std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (samples_ != 1 || hasAlpha_ || !library_->GetField(tiff_, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
      layout_ = Layout::kPalette;
      // The samples are known to be 8 bits here, so the colour map has 256 entries of 16 bits
      // each; the high byte is kept.
      for (int index = 0; index < 256; ++index) {
        palette_[index * 3] = static_cast<std::uint8_t>(red[index] >> 8);
        palette_[index * 3 + 1] = static_cast<std::uint8_t>(green[index] >> 8);
        palette_[index * 3 + 2] = static_cast<std::uint8_t>(blue[index] >> 8);
      }
      return true;
    }
    default: return false;
  }
}

CapsResult TiffDecoder::Start(const DecodeRegion&, ImageSize* decoded) {
  if (!tiff_ || started_) return CERR_ILLEGAL_CALL;
  scanlines_ = ChooseScanlineLayout();
  CapsResult result = scanlines_ ? StartScanlines() : StartRgbaBands();
  if (result == CERR_OK) result = rgb_.Allocate(budget_, std::size_t{width_} * 3);
  if (result != CERR_OK) return result;
  decoded->width = width_;
  decoded->height = height_;
  started_ = true;
  return CERR_OK;
}

CapsResult TiffDecoder::StartScanlines() {
  tmsize_t bytes = library_->ScanlineSize(tiff_);
  // ConvertScanline reads width_ * samples_ bytes from each row, 300 for 100 RGB pixels, so a
  // shorter scanline would be read past its end.
  if (bytes < static_cast<tmsize_t>(std::size_t{width_} * samples_)) return CERR_CORRUPT_DATA;
  return scanline_.Allocate(budget_, static_cast<std::size_t>(bytes));
}

CapsResult TiffDecoder::StartRgbaBands() {
  char message[1024];
  if (!library_->RGBAImageBegin(&image_, tiff_, 1, message)) return CERR_UNSUPPORTED_IMAGE;
  // Set before anything below can fail, so that the destructor ends the image.
  imageBegun_ = true;
  image_.req_orientation = ORIENTATION_TOPLEFT;
  bottomFirst_ = image_.orientation == ORIENTATION_BOTLEFT || image_.orientation == ORIENTATION_BOTRIGHT;
  std::uint32_t rows = 0;
  if (library_->IsTiled(tiff_) ? !library_->GetField(tiff_, TIFFTAG_TILELENGTH, &rows)
                               : !library_->GetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows)) {
    return CERR_CORRUPT_DATA;
  }
  // The default for rows per strip is the largest 32-bit number, meaning one strip for the whole
  // picture; the limit turns it into height_.
  bandRows_ = rows == 0 || rows > height_ ? height_ : rows;
  return band_.Allocate(budget_, std::size_t{width_} * bandRows_);
}

CapsResult TiffDecoder::Step(RowReceiver& receiver, bool* finished) {
  *finished = false;
  if (!started_) return CERR_ILLEGAL_CALL;
  if (nextRow_ >= height_) {
    *finished = true;
    return CERR_OK;
  }
  return scanlines_ ? StepScanlines(receiver, finished) : StepRgbaBands(receiver, finished);
}

void TiffDecoder::ConvertScanline() {
  const std::uint8_t* in = scanline_.data();
  std::uint8_t* out = rgb_.data();
  const std::uint8_t background[3] = {kBackgroundRed, kBackgroundGreen, kBackgroundBlue};
  for (std::uint32_t x = 0; x < width_; ++x, in += samples_, out += 3) {
    switch (layout_) {
      case Layout::kRgb: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; break;
      case Layout::kGrey: out[0] = out[1] = out[2] = in[0]; break;
      case Layout::kMinIsWhite: out[0] = out[1] = out[2] = static_cast<std::uint8_t>(255 - in[0]); break;
      case Layout::kPalette: std::memcpy(out, palette_ + in[0] * 3, 3); break;
    }
    if (!hasAlpha_) continue;
    unsigned alpha = in[samples_ - 1];
    for (int c = 0; c < 3; ++c) {
      // Straight alpha is multiplied in first, rounded: 200 at alpha 128 becomes (25600 + 127) /
      // 255 = 100.
      unsigned colour = premultiplied_ ? out[c] : (out[c] * alpha + 127) / 255;
      out[c] = OverBackground(colour, alpha, background[c]);
    }
  }
}

CapsResult TiffDecoder::StepScanlines(RowReceiver& receiver, bool* finished) {
  for (std::uint32_t count = RowsPerStep(width_); count > 0 && nextRow_ < height_; --count) {
    if (library_->ReadScanline(tiff_, scanline_.data(), nextRow_, 0) < 0) return CERR_CORRUPT_DATA;
    ConvertScanline();
    // A receiver that wants no more rows ends the decoding as finished, not as a failure.
    if (!receiver.TakeRow(nextRow_++, rgb_.data())) nextRow_ = height_;
  }
  *finished = nextRow_ >= height_;
  return CERR_OK;
}

CapsResult TiffDecoder::StepRgbaBands(RowReceiver& receiver, bool* finished) {
  // The picture's top rows: the first strips of the file, or its last ones when the
  // file stores the bottom row first (libtiff turns each band the right way up).
  std::uint32_t fileRow = nextRow_;
  std::uint32_t rows = height_ - nextRow_ < bandRows_ ? height_ - nextRow_ : bandRows_;
  if (bottomFirst_) {
    std::uint32_t end = height_ - nextRow_;
    // Bands must start on a strip or tile boundary of the file. With 1000 rows in bands of 256,
    // the first step has end 1000 and reads the 232 rows from 768 on; the next has end 768 and
    // reads 256 rows from 512 on.
    fileRow = (end - 1) / bandRows_ * bandRows_;
    rows = end - fileRow;
  }
  image_.row_offset = static_cast<int>(fileRow);
  image_.col_offset = 0;
  if (!library_->RGBAImageGet(&image_, band_.data(), width_, rows)) return CERR_CORRUPT_DATA;
  for (std::uint32_t row = 0; row < rows; ++row) {
    const std::uint32_t* pixels = band_.data() + std::size_t{width_} * row;
    std::uint8_t* out = rgb_.data();
    for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
      std::uint32_t pixel = pixels[x];
      // libtiff delivers colours already multiplied by alpha, and alpha 255 for images without it,
      // which OverBackground leaves unchanged.
      std::uint32_t alpha = TIFFGetA(pixel);
      out[0] = OverBackground(TIFFGetR(pixel), alpha, kBackgroundRed);
      out[1] = OverBackground(TIFFGetG(pixel), alpha, kBackgroundGreen);
      out[2] = OverBackground(TIFFGetB(pixel), alpha, kBackgroundBlue);
    }
    if (!receiver.TakeRow(nextRow_ + row, rgb_.data())) {
      nextRow_ = height_;
      *finished = true;
      return CERR_OK;
    }
  }
  // Moves on only after the whole band, which is why the loop above numbers its rows from
  // nextRow_. The bands never reach beyond height_, so the test for equality is enough.
  nextRow_ += rows;
  if (nextRow_ == height_) *finished = true;
  return CERR_OK;
}

}  // namespace caps
