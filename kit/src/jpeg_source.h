// A libjpeg data source over a ByteSource: memory is read in place, a file in
// chunks. Past the end of the data it supplies an EOI marker, so that a truncated
// image decodes what it holds.
#pragma once

#include <cstdint>

#include "jpeg_library.h"

#include "byte_source.h"

namespace caps {

struct JpegSourceManager {
  jpeg_source_mgr pub;  // first, so that cinfo->src leads back here
  const ByteSource* source;
  std::uint64_t position;  // of the next chunk of a file
  JOCTET* chunk;           // a file's chunk buffer, in the image's pool
};

// Installs the source; for a file its chunk buffer comes from cinfo's permanent pool.
void InitJpegSource(j_decompress_ptr cinfo, JpegSourceManager* manager, const ByteSource* source);

}  // namespace caps
