// The decoder of each format code, and the size limits every decoder applies.
#include "decoder.h"

#include <utility>

#include "bmp_decoder.h"
#include "gif_decoder.h"
#include "jpeg_decoder.h"
#include "kit_memory.h"
#include "png_decoder.h"
#include "tiff_decoder.h"
#include "wbmp_decoder.h"

namespace caps {

// Both sides are bounded before the product is tested, so 65535 × 65535 passes the side test and
// fails on pixels. 16384 × 8192 is exactly the limit and passes. Refusing zero first also keeps
// RowsPerStep from dividing by a zero width.
CapsResult CheckSourceSize(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return CERR_CORRUPT_DATA;
  if (width > CAPS_MAX_SOURCE_SIDE || height > CAPS_MAX_SOURCE_SIDE) return CERR_IMAGE_TOO_LARGE;
  if (width * height > CAPS_MAX_SOURCE_PIXELS) return CERR_IMAGE_TOO_LARGE;
  return CERR_OK;
}

CapsResult CreateDecoder(std::int32_t format, ByteSource source, MemoryBudget& budget, bool failOnDamage,
                         Decoder** decoder) {
  *decoder = nullptr;
  // The source moves only into the decoder that is built. For an unknown code it stays in the
  // parameter, whose destructor gives up the descriptor of a file source.
  switch (format) {
    case CAPS_FORMAT_JPEG: *decoder = KitNew<JpegDecoder>(std::move(source), budget, failOnDamage); break;
    case CAPS_FORMAT_PNG: *decoder = KitNew<PngDecoder>(std::move(source), budget); break;
    case CAPS_FORMAT_GIF: *decoder = KitNew<GifDecoder>(std::move(source), budget); break;
    case CAPS_FORMAT_BMP: *decoder = KitNew<BmpDecoder>(std::move(source), budget); break;
    case CAPS_FORMAT_WBMP: *decoder = KitNew<WbmpDecoder>(std::move(source), budget); break;
    case CAPS_FORMAT_TIFF: *decoder = KitNew<TiffDecoder>(std::move(source), budget); break;
    default: return CERR_UNSUPPORTED_IMAGE;
  }
  // A null from KitNew in whichever case ran ends up here.
  return *decoder ? CERR_OK : CERR_MEMORY_ALLOCATION_FAILED;
}

}  // namespace caps
