// Renders a session's picture (rotated, cropped) at a given size into a PixelSink,
// a bounded piece a step: the decoder's rows go through the area resampler.
// A decoder that stops early on damaged or truncated data leaves the rest of the
// picture in the fixed background, unless it gave no row at all or the session asks
// to fail on damage.
#pragma once

#include <cstdint>

#include "area_resampler.h"
#include "decoder.h"
#include "memory_budget.h"
#include "pixel_sink.h"
#include "render_geometry.h"

struct CapsSession;

namespace caps {

class Renderer final : private RowReceiver {
 public:
  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Plans the render of the session's picture at width × height into the sink,
  // which it points at `data` (rows of `stride` bytes). The session may go away
  // afterwards; a buffer it reads must not.
  CapsResult Begin(const CapsSession& session, std::uint32_t width, std::uint32_t height, PixelSink* sink,
                   std::uint8_t* data, std::int64_t stride);
  // CERR_OK while work remains, CRES_TASK_COMPLETE when the picture is done, or a failure.
  CapsResult Step();

  // The budget of this render; what the caller allocates from it counts too.
  MemoryBudget& Budget() { return budget_; }

 private:
  enum class Phase { kStart, kDecode, kFill, kRelease, kDone };

  bool TakeRow(std::uint32_t y, const std::uint8_t* rgb) override;
  bool TakeBackgroundRow(std::uint32_t y) override;
  CapsResult StartDecoder();
  // The picture is complete, or has failed: the decoder's memory goes back over the
  // next steps, and the last one gives `outcome`.
  CapsResult EndWith(CapsResult outcome);
  CapsResult Finish();

  MemoryBudget budget_;  // first: everything below gives its memory back to it
  Decoder* decoder_ = nullptr;
  AreaResampler resampler_;
  PixelSink* sink_ = nullptr;
  Phase phase_ = Phase::kStart;
  ImageSize sourceSize_;
  Rect sourceRect_;
  std::uint32_t outWidth_ = 0;   // in the source's orientation
  std::uint32_t outHeight_ = 0;
  std::uint64_t rowsTaken_ = 0;
  bool failOnDamage_ = false;  // damage after the first rows fails the render
  CapsResult outcome_ = CRES_TASK_COMPLETE;
};

}  // namespace caps
