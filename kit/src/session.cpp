// Sessions: creation from a file, a buffer or raw pixels, the source size, the
// rotation and the crop.
#include "session.h"

#include <utility>

#include "caps/caps_session.h"
#include "device_file.h"
#include "kit_memory.h"

namespace caps {
namespace {

// Finds the size by reading the header through a temporary decoder with a budget of its own. The
// decoder is deleted on failure too, and before `budget` goes out of scope, because it holds a
// reference to it.
CapsResult ReadSourceSize(CapsSession& session) {
  MemoryBudget budget;
  Decoder* decoder = nullptr;
  CapsResult result = CreateSessionDecoder(session, budget, &decoder);
  if (result == CERR_OK) result = decoder->ReadHeader(&session.size);
  KitDelete(decoder);
  session.view = Rect{0, 0, session.size.width, session.size.height};
  return result;
}

// Takes over `created`: it either reaches the caller through `session` or is deleted here. The
// callers have already set `*session` to null, so a failure leaves it null.
CapsResult FinishSession(CapsSession* created, CapsSession** session) {
  CapsResult result = ReadSourceSize(*created);
  if (result != CERR_OK) {
    KitDelete(created);
    return result;
  }
  *session = created;
  return CERR_OK;
}

bool IsFormat(std::int32_t format) { return format >= CAPS_FORMAT_JPEG && format <= CAPS_FORMAT_TIFF; }

}  // namespace

// Gives the decoder its own duplicate of the byte source, so the session keeps its source and can
// make further decoders: one to read the size at creation, then one for a render. For raw pixels
// the description is passed on, which points at the pixels and does not own them.
CapsResult CreateSessionDecoder(const CapsSession& session, MemoryBudget& budget, Decoder** decoder) {
  if (session.kind == CapsSession::Kind::kRaw) {
    *decoder = KitNew<RawImageDecoder>(session.raw, budget);
    return *decoder ? CERR_OK : CERR_MEMORY_ALLOCATION_FAILED;
  }
  ByteSource bytes;
  CapsResult result = session.bytes.Duplicate(&bytes);
  if (result != CERR_OK) return result;
  return CreateDecoder(session.format, std::move(bytes), budget, session.failOnDamage, decoder);
}

}  // namespace caps

CapsResult CapsSessionCreateFromFile(const char16_t* path, int32_t format, CapsSession** session) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  *session = nullptr;
  if (!path) return CERR_ILLEGAL_ARGUMENT;
  if (!caps::IsFormat(format)) return CERR_UNSUPPORTED_IMAGE;
  caps::ByteSource bytes;
  CapsResult result = caps::OpenDeviceFile(path, &bytes);
  if (result != CERR_OK) return result;
  // Checked before a session is made, so that an empty file gets its own result and not whatever a
  // decoder would say about missing data.
  if (bytes.Size() == 0) return CERR_EMPTY_FILE;
  auto* created = caps::KitNew<CapsSession>();
  if (!created) return CERR_MEMORY_ALLOCATION_FAILED;
  created->bytes = std::move(bytes);
  created->format = format;
  return caps::FinishSession(created, session);
}

CapsResult CapsSessionCreateFromBuffer(const CapsBuffer* buffer, int32_t format, CapsSession** session) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  *session = nullptr;
  // Null data is accepted only together with size 0.
  if (!buffer || (!buffer->data && buffer->size)) return CERR_ILLEGAL_ARGUMENT;
  if (!caps::IsFormat(format)) return CERR_UNSUPPORTED_IMAGE;
  auto* created = caps::KitNew<CapsSession>();
  if (!created) return CERR_MEMORY_ALLOCATION_FAILED;
  created->bytes = caps::ByteSource::FromMemory(buffer->data, buffer->size);
  created->format = format;
  return caps::FinishSession(created, session);
}

CapsResult CapsSessionCreateFromRawImage(const CapsRawImage* image, CapsSession** session) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  *session = nullptr;
  caps::RawPixels pixels;
  CapsResult result = caps::CheckRawImage(image, &pixels);
  if (result != CERR_OK) return result;
  auto* created = caps::KitNew<CapsSession>();
  if (!created) return CERR_MEMORY_ALLOCATION_FAILED;
  // Must be set before FinishSession, which makes a decoder and chooses it by `kind`; the default
  // is kEncoded.
  created->kind = CapsSession::Kind::kRaw;
  created->raw = pixels;
  return caps::FinishSession(created, session);
}

CapsResult CapsSessionDestroy(CapsSession* session) {
  caps::KitDelete(session);
  return CERR_OK;
}

CapsResult CapsSessionGetSourceSize(const CapsSession* session, int32_t* width, int32_t* height) {
  if (!session || !width || !height) return CERR_ILLEGAL_ARGUMENT;
  *width = static_cast<int32_t>(session->size.width);
  *height = static_cast<int32_t>(session->size.height);
  return CERR_OK;
}

CapsResult CapsSessionSetDecoderOption(CapsSession* session, int32_t option) {
  if (!session || (option != CAPS_DECODER_DEFAULT && option != CAPS_DECODER_FAIL_ON_DAMAGE)) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  // Renderer::Begin copies this flag, so a change affects renders begun later, not one under way.
  session->failOnDamage = option == CAPS_DECODER_FAIL_ON_DAMAGE;
  return CERR_OK;
}

CapsResult CapsSessionSetRenderMode(CapsSession* session, int32_t mode) {
  // Mode 0 is the only one accepted, and nothing is stored.
  if (!session || mode != 0) return CERR_ILLEGAL_ARGUMENT;
  return CERR_OK;
}

CapsResult CapsRotationBegin(CapsSession* session) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  // A crop is kept in rotated coordinates and CapsRotationEnd resets the view to the whole
  // picture, so turning after a crop would lose it.
  if (session->cropped || session->rotationOpen) return CERR_ILLEGAL_CALL;
  session->rotationOpen = true;
  // Starting from the current turn means that Begin followed directly by End leaves the rotation
  // as it was.
  session->pendingQuarterTurns = session->quarterTurns;
  return CERR_OK;
}

CapsResult CapsRotationSet(CapsSession* session, int32_t rotation) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  if (!session->rotationOpen) return CERR_ILLEGAL_CALL;
  // The rotation is absolute, not added to the current one: 90 and then 180 gives 180. A value
  // that is refused leaves the pending turn as it was and the rotation open.
  switch (rotation) {
    case CAPS_ROTATE_90: session->pendingQuarterTurns = 1; break;
    case CAPS_ROTATE_180: session->pendingQuarterTurns = 2; break;
    case CAPS_ROTATE_270: session->pendingQuarterTurns = 3; break;
    default: return CERR_ILLEGAL_ARGUMENT;
  }
  return CERR_OK;
}

CapsResult CapsRotationEnd(CapsSession* session) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  if (!session->rotationOpen) return CERR_ILLEGAL_CALL;
  session->rotationOpen = false;
  session->quarterTurns = session->pendingQuarterTurns;
  // The view must follow the new orientation: a 4000×3000 source at one quarter turn gets a view
  // of 3000×4000.
  caps::ImageSize rotated = caps::RotatedSize(session->size, session->quarterTurns);
  session->view = caps::Rect{0, 0, rotated.width, rotated.height};
  return CERR_OK;
}

// Crops nest: x and y count from the corner of the current view, not of the whole picture, so a
// crop can only keep or shrink what is shown. A refused crop changes nothing.
CapsResult CapsCropAdd(CapsSession* session, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!session) return CERR_ILLEGAL_ARGUMENT;
  if (session->rotationOpen) return CERR_ILLEGAL_CALL;
  // Negative values have to be turned away first, as the casts to unsigned below would make them
  // huge.
  if (x < 0 || y < 0 || width < CAPS_MIN_CROP_SIDE || width > CAPS_MAX_CROP_SIDE ||
      height < CAPS_MIN_CROP_SIDE || height > CAPS_MAX_CROP_SIDE) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  caps::Rect& view = session->view;
  // Adding in 64 bits avoids the overflow that two large int32_t values could cause. A crop may
  // touch the edge: x 100 with width 300 fits a view 400 wide, and x 101 does not.
  if (std::uint64_t{static_cast<std::uint32_t>(x)} + static_cast<std::uint32_t>(width) > view.width ||
      std::uint64_t{static_cast<std::uint32_t>(y)} + static_cast<std::uint32_t>(height) > view.height) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  // The old origin is added in: a crop at x 100 followed by one at x 10 starts at 110 in the
  // rotated picture.
  view = caps::Rect{view.x + static_cast<std::uint32_t>(x), view.y + static_cast<std::uint32_t>(y),
                    static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  session->cropped = true;
  return CERR_OK;
}
