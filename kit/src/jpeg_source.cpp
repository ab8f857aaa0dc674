/*
 * Feeds compressed bytes to libjpeg through its source callbacks. InitJpegSource either exposes a
 * memory source as one buffer or takes a chunk buffer that starts empty, so that the decoder's
 * first read goes to FillInputBuffer. Refills and skips share `position`, which lies just past the
 * buffered bytes of a file.
 */
#include "jpeg_source.h"

namespace caps {
namespace {

constexpr std::size_t kChunkBytes = 65536;
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

JpegSourceManager* ManagerOf(j_decompress_ptr cinfo) { return reinterpret_cast<JpegSourceManager*>(cinfo->src); }

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  JpegSourceManager* manager = ManagerOf(cinfo);
  std::size_t got = 0;
  if (manager->chunk) {
    got = manager->source->ReadAt(manager->position, manager->chunk, kChunkBytes);
    manager->position += got;
  }
  // A memory source has no chunk, so running out of its one buffer is already the end. Returning
  // TRUE lets decoding go on instead of suspending.
  if (got == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    manager->pub.next_input_byte = kEndOfImage;
    manager->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  manager->pub.next_input_byte = manager->chunk;
  manager->pub.bytes_in_buffer = got;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  JpegSourceManager* manager = ManagerOf(cinfo);
  auto skip = static_cast<std::size_t>(count);
  if (skip <= manager->pub.bytes_in_buffer) {
    manager->pub.next_input_byte += skip;
    manager->pub.bytes_in_buffer -= skip;
    return;
  }
  // Only the part beyond the buffer moves the offset: with 100 bytes buffered, a skip of 300 adds
  // 200 to `position`.
  skip -= manager->pub.bytes_in_buffer;
  manager->pub.bytes_in_buffer = 0;
  if (manager->chunk) manager->position += skip;
  FillInputBuffer(cinfo);
}

}  // namespace

void InitJpegSource(j_decompress_ptr cinfo, JpegSourceManager* manager, const ByteSource* source) {
  manager->source = source;
  manager->position = 0;
  manager->chunk = nullptr;
  manager->pub.init_source = InitSource;
  manager->pub.fill_input_buffer = FillInputBuffer;
  manager->pub.skip_input_data = SkipInputData;
  manager->pub.resync_to_restart = jpeg_resync_to_restart;
  manager->pub.term_source = TermSource;
  if (source->Memory()) {
    manager->pub.next_input_byte = source->Memory();
    manager->pub.bytes_in_buffer = static_cast<std::size_t>(source->Size());
  } else {
    // The permanent pool lives as long as the codec object, so nothing here frees the buffer.
    manager->chunk = static_cast<JOCTET*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kChunkBytes));
    manager->pub.next_input_byte = nullptr;
    manager->pub.bytes_in_buffer = 0;
  }
  cinfo->src = &manager->pub;
}

}  // namespace caps
