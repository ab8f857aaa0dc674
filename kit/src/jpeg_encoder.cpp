/*
 * Compresses an RGB picture into a growing CapsBuffer, a few rows per call. Start sets up libjpeg
 * and its destination callbacks; WriteRows is then repeated with the same picture until it reports
 * finished. The callbacks keep libjpeg's write position in step with the buffer's capacity, and a
 * failure in any of them jumps back to the method that called libjpeg, which sets the buffer's
 * size to 0. The output buffer is held by pointer and must outlive the writing.
 */
#include "jpeg_encoder.h"

#include "decoder.h"
#include "kit_buffer.h"

namespace caps {
namespace {

constexpr std::uint32_t kInitialCapacity = 16384;

}  // namespace

JpegEncoder::~JpegEncoder() {
  if (created_) jpeg_destroy_compress(&cinfo_);
}

void JpegEncoder::InitDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
  CapsBuffer* buffer = destination->buffer;
  buffer->size = 0;
  CapsResult result = ReserveBuffer(buffer, kInitialCapacity);
  if (result != CERR_OK) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), result);
  destination->pub.next_output_byte = buffer->data;
  // The whole capacity is offered, which may exceed kInitialCapacity if the buffer was already
  // larger.
  destination->pub.free_in_buffer = reinterpret_cast<KitBuffer*>(buffer)->capacity;
}

boolean JpegEncoder::EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
  CapsBuffer* buffer = destination->buffer;
  std::uint32_t capacity = reinterpret_cast<KitBuffer*>(buffer)->capacity;
  // Checked before doubling, so that capacity * 2 stays within the memory limit.
  if (capacity > CAPS_MAX_DECODE_MEMORY / 2) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), CERR_MEMORY_LIMIT_EXCEEDED);
  buffer->size = capacity;  // libjpeg fills the whole buffer before it asks for more
  CapsResult result = ReserveBuffer(buffer, capacity * 2);
  if (result != CERR_OK) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), result);
  // Taken from buffer->data again, since growing may move the bytes. A full buffer of 16384
  // becomes 32768, with writing resumed at offset 16384 and 16384 bytes free. The free space must
  // end exactly at the capacity, because TermDestination derives the size from it.
  destination->pub.next_output_byte = buffer->data + capacity;
  destination->pub.free_in_buffer = capacity;
  return TRUE;
}

void JpegEncoder::TermDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
  CapsBuffer* buffer = destination->buffer;
  // For example, a capacity of 32768 with 2768 bytes free makes a stream of 30000 bytes.
  buffer->size = reinterpret_cast<KitBuffer*>(buffer)->capacity - static_cast<std::uint32_t>(destination->pub.free_in_buffer);
}

CapsResult JpegEncoder::Start(CapsBuffer* output, std::uint32_t width, std::uint32_t height) {
  // An encoder serves one picture; a second Start is refused.
  if (created_) return CERR_ILLEGAL_CALL;
  if (setjmp(error_.jump)) {
    output->size = 0;
    return error_.failure;
  }
  cinfo_.err = InitJpegErrorManager(&error_);
  created_ = true;
  jpeg_create_compress(&cinfo_);
  InstallJpegMemoryManager(reinterpret_cast<j_common_ptr>(&cinfo_), &memory_, &budget_);
  destination_.buffer = output;
  destination_.pub.init_destination = InitDestination;
  destination_.pub.empty_output_buffer = EmptyOutputBuffer;
  destination_.pub.term_destination = TermDestination;
  cinfo_.dest = &destination_.pub;
  cinfo_.image_width = width;
  cinfo_.image_height = height;
  cinfo_.input_components = 3;
  cinfo_.in_color_space = JCS_RGB;
  // Needs in_color_space to be set, and fills in the component table, so the sampling factors have
  // to be changed after it.
  jpeg_set_defaults(&cinfo_);
  jpeg_set_quality(&cinfo_, kJpegQuality, TRUE);
  cinfo_.dct_method = JDCT_ISLOW;
  cinfo_.comp_info[0].h_samp_factor = 2;
  cinfo_.comp_info[0].v_samp_factor = 2;
  for (int component = 1; component < 3; ++component) {
    cinfo_.comp_info[component].h_samp_factor = 1;
    cinfo_.comp_info[component].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo_, TRUE);
  return CERR_OK;
}

CapsResult JpegEncoder::WriteRows(const std::uint8_t* picture, bool* finished) {
  *finished = false;
  if (!created_) return CERR_ILLEGAL_CALL;
  if (setjmp(error_.jump)) {
    destination_.buffer->size = 0;
    return error_.failure;
  }
  std::size_t rowBytes = std::size_t{cinfo_.image_width} * 3;
  for (std::uint32_t count = RowsPerStep(cinfo_.image_width); count > 0 && cinfo_.next_scanline < cinfo_.image_height;
       --count) {
    // next_scanline carries the position between calls, so picture is always the start of the
    // whole picture. The cast is needed because libjpeg's parameter is not const; it does not
    // write to the row.
    JSAMPROW row = const_cast<JSAMPROW>(picture + rowBytes * cinfo_.next_scanline);
    jpeg_write_scanlines(&cinfo_, &row, 1);
  }
  if (cinfo_.next_scanline >= cinfo_.image_height) {
    // Flushes the remaining data and calls TermDestination, which sets the final size.
    jpeg_finish_compress(&cinfo_);
    *finished = true;
  }
  return CERR_OK;
}

}  // namespace caps
