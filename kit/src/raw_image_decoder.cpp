/*
 * Feeds a caller's raw pixels to a render as RGB rows. CheckRawImage turns the caller's
 * description into a RawPixels and has to pass first, because the decoder reads through the
 * pointer and stride without further tests. Start takes one RGB row from the budget, and each Step
 * converts a bounded number of rows into it and hands them to the receiver.
 */
#include "raw_image_decoder.h"

namespace caps {

CapsResult CheckRawImage(const CapsRawImage* image, RawPixels* pixels) {
  if (!image || !image->buffer || !image->buffer->data) return CERR_ILLEGAL_ARGUMENT;
  std::uint32_t bytesPerPixel = 0;
  switch (image->colourMode) {
    case CAPS_COLOUR_RGB565_INPUT: bytesPerPixel = 2; break;
    case CAPS_COLOUR_BGR888: bytesPerPixel = 3; break;
    default: return CERR_ILLEGAL_ARGUMENT;
  }
  if (image->width < CAPS_MIN_TARGET_SIDE || image->width > CAPS_MAX_TARGET_SIDE ||
      image->height < CAPS_MIN_TARGET_SIDE || image->height > CAPS_MAX_TARGET_SIDE || image->stride < 0) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  auto width = static_cast<std::uint32_t>(image->width);
  auto height = static_cast<std::uint32_t>(image->height);
  auto stride = static_cast<std::uint32_t>(image->stride);
  std::uint64_t rowBytes = std::uint64_t{width} * bytesPerPixel;
  if (stride < rowBytes) return CERR_ILLEGAL_ARGUMENT;
  // The last row needs only its pixels, not a full stride: 100 × 50 in RGB565 at stride 256 needs
  // 256 × 49 + 200 = 12744 bytes.
  if (std::uint64_t{stride} * (height - 1) + rowBytes > image->buffer->size) return CERR_ILLEGAL_ARGUMENT;
  *pixels = RawPixels{image->buffer->data, width, height, stride, image->colourMode};
  return CERR_OK;
}

CapsResult RawImageDecoder::ReadHeader(ImageSize* size) {
  size->width = pixels_.width;
  size->height = pixels_.height;
  return CERR_OK;
}

CapsResult RawImageDecoder::Start(const DecodeRegion& region, ImageSize* decoded) {
  if (started_) return CERR_ILLEGAL_CALL;
  CapsResult result = rgb_.Allocate(budget_, std::size_t{pixels_.width} * 3);
  if (result != CERR_OK) return result;
  // Rows above the region are skipped; a region that begins below the picture starts from row 0
  // instead.
  nextRow_ = region.y < pixels_.height ? region.y : 0;
  decoded->width = pixels_.width;
  decoded->height = pixels_.height;
  started_ = true;
  return CERR_OK;
}

CapsResult RawImageDecoder::Step(RowReceiver& receiver, bool* finished) {
  *finished = false;
  if (!started_) return CERR_ILLEGAL_CALL;
  for (std::uint32_t count = RowsPerStep(pixels_.width); count > 0 && nextRow_ < pixels_.height; --count) {
    std::uint32_t y = nextRow_++;
    const std::uint8_t* in = pixels_.data + std::size_t{pixels_.stride} * y;
    std::uint8_t* out = rgb_.data();
    for (std::uint32_t x = 0; x < pixels_.width; ++x, out += 3) {
      if (pixels_.colourMode == CAPS_COLOUR_RGB565_INPUT) {
        unsigned word = in[x * 2] | in[x * 2 + 1] << 8;
        unsigned red = word >> 11, green = (word >> 5) & 0x3F, blue = word & 0x1F;
        // Scales to 0..255 with rounding, so full intensity stays full: red 31 gives 255, and red
        // 16 gives 4095 / 31 = 132.
        out[0] = static_cast<std::uint8_t>((red * 255 + 15) / 31);
        out[1] = static_cast<std::uint8_t>((green * 255 + 31) / 63);
        out[2] = static_cast<std::uint8_t>((blue * 255 + 15) / 31);
      } else {
        out[0] = in[x * 3 + 2];
        out[1] = in[x * 3 + 1];
        out[2] = in[x * 3];
      }
    }
    // The receiver wants no more rows: moving to the end leaves the loop and makes this step
    // report finished.
    if (!receiver.TakeRow(y, rgb_.data())) nextRow_ = pixels_.height;
  }
  *finished = nextRow_ >= pixels_.height;
  return CERR_OK;
}

}  // namespace caps
