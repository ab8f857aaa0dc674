// A session: one source picture with its size, rotation and crop.
#pragma once

#include <cstdint>

#include "byte_source.h"
#include "caps/caps_types.h"
#include "decoder.h"
#include "raw_image_decoder.h"
#include "render_geometry.h"

struct CapsSession {
  enum class Kind { kEncoded, kRaw };

  Kind kind = Kind::kEncoded;
  caps::ByteSource bytes;  // the encoded image, in a file or in memory
  caps::RawPixels raw;     // the raw image
  std::int32_t format = 0;
  caps::ImageSize size;    // the source's own size
  int quarterTurns = 0;    // clockwise
  bool rotationOpen = false;
  int pendingQuarterTurns = 0;
  bool cropped = false;
  caps::Rect view;         // what is shown, in rotated coordinates
  bool failOnDamage = false;  // CAPS_DECODER_FAIL_ON_DAMAGE
};

namespace caps {

// A decoder on the session's source, in `budget`.
CapsResult CreateSessionDecoder(const CapsSession& session, MemoryBudget& budget, Decoder** decoder);

}  // namespace caps
