// CapsSessionEncodeToBuffer: the picture rendered at a size, then JPEG-encoded.
#include "caps/caps_session.h"
#include "jpeg_encoder.h"
#include "kit_memory.h"
#include "pixel_sink.h"
#include "renderer.h"
#include "session.h"
#include "task.h"

namespace caps {
namespace {

// Runs in two phases over many steps: the renderer fills picture_ through sink_, then the encoder
// compresses that finished picture into the output buffer. rendered_ tells DoStep which phase it
// is in.
class EncodeTask final : public CapsTask {
 public:
  EncodeTask() : encoder_(renderer_.Budget()) {}

  CapsResult Begin(const CapsSession& session, CapsBuffer* output, std::uint32_t width, std::uint32_t height) {
    // Only the pointer is kept, so the caller's buffer must live as long as the task.
    output_ = output;
    width_ = width;
    height_ = height;
    // The whole picture is held at 3 bytes a pixel: 640 by 480 takes 921600 bytes, with rows 1920
    // bytes apart. Widening width first keeps the product in size_t.
    CapsResult result = picture_.Allocate(renderer_.Budget(), std::size_t{width} * height * 3);
    if (result != CERR_OK) return result;
    return renderer_.Begin(session, width, height, &sink_, picture_.data(), std::int64_t{width} * 3);
  }

 private:
  CapsResult DoStep() override {
    if (!rendered_) {
      CapsResult result = renderer_.Step();
      // CERR_OK means more rendering is left, so it is passed on just like a failure.
      if (result != CRES_TASK_COMPLETE) return result;
      rendered_ = true;
      // The end of rendering is not the end of the task; a successful Start makes the next step
      // begin writing rows.
      return encoder_.Start(output_, width_, height_);
    }
    bool finished = false;
    CapsResult result = encoder_.WriteRows(picture_.data(), &finished);
    if (result != CERR_OK) return result;
    return finished ? CRES_TASK_COMPLETE : CERR_OK;
  }

  Renderer renderer_;  // first: its budget holds the memory of the members below
  BudgetArray<std::uint8_t> picture_;
  Rgb888Sink sink_;
  JpegEncoder encoder_;
  CapsBuffer* output_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool rendered_ = false;
};

}  // namespace
}  // namespace caps

CapsResult CapsSessionEncodeToBuffer(CapsSession* session, CapsBuffer* buffer, int32_t flags, int32_t width,
                                     int32_t height, int32_t format, int32_t preset, CapsTask** task) {
  // Cleared before any check, so a failing call leaves no stale task pointer behind.
  if (task) *task = nullptr;
  if (!session || !buffer || flags != 0 || preset != 1) return CERR_ILLEGAL_ARGUMENT;
  if (format != CAPS_FORMAT_JPEG) return CERR_UNSUPPORTED_IMAGE;
  if (width < CAPS_MIN_TARGET_SIDE || width > CAPS_MAX_TARGET_SIDE || height < CAPS_MIN_TARGET_SIDE ||
      height > CAPS_MAX_TARGET_SIDE) {
    return CERR_ILLEGAL_ARGUMENT;
  }
  auto* created = caps::KitNew<caps::EncodeTask>();
  if (!created) return CERR_MEMORY_ALLOCATION_FAILED;
  CapsResult result = created->Begin(*session, buffer, static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height));
  // A task that could not begin is still owned here and must be deleted before returning.
  if (result != CERR_OK) {
    caps::KitDelete(created);
    return result;
  }
  return caps::RunOrHandOver(created, task);
}
