// CapsSessionRenderToRawImage: the picture scaled to fill an RGB565 target.
#include "caps/caps_session.h"
#include "kit_memory.h"
#include "pixel_sink.h"
#include "renderer.h"
#include "session.h"
#include "task.h"

namespace caps {
namespace {

// The renderer keeps a pointer to `sink_` from Begin on, so the task holds both. Members are
// destroyed in reverse order, so the renderer goes before the sink it points at.
class RenderTask final : public CapsTask {
 public:
  CapsResult Begin(const CapsSession& session, const CapsRawImage& target) {
    // Needs a target that CheckTarget accepted: the buffer is dereferenced and the signed sides
    // are cast without another test.
    return renderer_.Begin(session, static_cast<std::uint32_t>(target.width),
                           static_cast<std::uint32_t>(target.height), &sink_, target.buffer->data, target.stride);
  }

 private:
  CapsResult DoStep() override { return renderer_.Step(); }

  Rgb565Sink sink_;
  Renderer renderer_;
};

CapsResult CheckTarget(const CapsRawImage* target) {
  if (!target || !target->buffer || !target->buffer->data) return CERR_ILLEGAL_ARGUMENT;
  if (target->colourMode != CAPS_COLOUR_RGB565) return CERR_ILLEGAL_ARGUMENT;
  if (target->width < CAPS_MIN_TARGET_SIDE || target->width > CAPS_MAX_TARGET_SIDE ||
      target->height < CAPS_MIN_TARGET_SIDE || target->height > CAPS_MAX_TARGET_SIDE) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  std::uint64_t rowBytes = std::uint64_t{static_cast<std::uint32_t>(target->width)} * 2;
  if (target->stride < 0 || static_cast<std::uint64_t>(target->stride) < rowBytes) return CERR_ILLEGAL_ARGUMENT;
  // Padding after the last row is not required: 100 × 50 at stride 256 needs 256 × 49 + 200 =
  // 12744 bytes.
  std::uint64_t needed = static_cast<std::uint64_t>(target->stride) * (target->height - 1) + rowBytes;
  return needed <= target->buffer->size ? CERR_OK : CERR_ILLEGAL_ARGUMENT;
}

}  // namespace
}  // namespace caps

CapsResult CapsSessionRenderToRawImage(CapsSession* session, const CapsRawImage* target, int32_t fit,
                                       CapsTask** task) {
  // Cleared before any check, so that a refused call leaves no stale task pointer with the caller.
  if (task) *task = nullptr;
  if (!session || fit != 1) return CERR_ILLEGAL_ARGUMENT;
  CapsResult result = caps::CheckTarget(target);
  if (result != CERR_OK) return result;
  auto* created = caps::KitNew<caps::RenderTask>();
  if (!created) return CERR_MEMORY_ALLOCATION_FAILED;
  result = created->Begin(*session, *target);
  if (result != CERR_OK) {
    // Until RunOrHandOver takes it, the task belongs to this function and has to be deleted on
    // failure.
    caps::KitDelete(created);
    return result;
  }
  return caps::RunOrHandOver(created, task);
}
