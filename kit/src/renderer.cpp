/*
 * Drives one render as a small state machine: Begin fixes the geometry and makes the decoder, then
 * the caller repeats Step until it returns something other than CERR_OK. In the decode phase the
 * decoder calls back into TakeRow or TakeBackgroundRow, which feed the resampler, and that writes
 * to the sink. When the decoder runs out of rows early, background rows complete the picture. The
 * final result is held in outcome_ until the decoder's memory has gone back.
 */
#include "renderer.h"

#include "kit_memory.h"
#include "session.h"

namespace caps {
namespace {

constexpr std::uint8_t kBackground[3] = {kBackgroundRed, kBackgroundGreen, kBackgroundBlue};

}  // namespace

Renderer::~Renderer() { KitDelete(decoder_); }

CapsResult Renderer::Begin(const CapsSession& session, std::uint32_t width, std::uint32_t height, PixelSink* sink,
                           std::uint8_t* data, std::int64_t stride) {
  sourceSize_ = session.size;
  sourceRect_ = SourceRectOfView(session.view, session.size, session.quarterTurns);
  bool turned = session.quarterTurns % 2 != 0;
  // Decoding and resampling keep the source's orientation, and the sink does the turning: a
  // 300×200 render at one quarter turn is resampled as 200×300.
  outWidth_ = turned ? height : width;
  outHeight_ = turned ? width : height;
  sink->Place(data, stride, outWidth_, outHeight_, session.quarterTurns);
  sink_ = sink;
  failOnDamage_ = session.failOnDamage;
  return CreateSessionDecoder(session, budget_, &decoder_);
}

CapsResult Renderer::StartDecoder() {
  ImageSize size;
  CapsResult result = decoder_->ReadHeader(&size);
  if (result != CERR_OK) return result;
  // sourceRect_ was worked out from the size stored at session creation, so a header that now says
  // otherwise would make it point at the wrong pixels.
  if (size.width != sourceSize_.width || size.height != sourceSize_.height) return CERR_CORRUPT_DATA;
  DecodeRegion region{sourceRect_.x, sourceRect_.y, sourceRect_.width, sourceRect_.height, outWidth_, outHeight_};
  ImageSize decoded;
  result = decoder_->Start(region, &decoded);
  if (result != CERR_OK) return result;
  // The region in the decoded picture's pixels (smaller when shrunk on load).
  double scaleX = static_cast<double>(decoded.width) / sourceSize_.width;
  double scaleY = static_cast<double>(decoded.height) / sourceSize_.height;
  // With a 4000 pixel wide source decoded at 1000, scaleX is 0.25, so a region from 400 to 1200
  // becomes 100 to 300.
  return resampler_.Init(budget_, decoded.width, sourceRect_.x * scaleX, sourceRect_.y * scaleY,
                         (sourceRect_.x + sourceRect_.width) * scaleX, (sourceRect_.y + sourceRect_.height) * scaleY,
                         outWidth_, outHeight_);
}

bool Renderer::TakeRow(std::uint32_t y, const std::uint8_t* rgb) {
  ++rowsTaken_;
  resampler_.AddRow(y, rgb, *sink_);
  return !resampler_.Complete();
}

bool Renderer::TakeBackgroundRow(std::uint32_t y) {
  ++rowsTaken_;
  resampler_.AddUniformRow(y, kBackground, *sink_);
  return !resampler_.Complete();
}

CapsResult Renderer::EndWith(CapsResult outcome) {
  outcome_ = outcome;
  phase_ = Phase::kRelease;
  return decoder_->ReleaseStep() ? Finish() : CERR_OK;
}

CapsResult Renderer::Finish() {
  KitDelete(decoder_);
  decoder_ = nullptr;
  phase_ = Phase::kDone;
  return outcome_;
}

CapsResult Renderer::Step() {
  switch (phase_) {
    case Phase::kStart: {
      CapsResult result = StartDecoder();
      if (result != CERR_OK) return result;
      phase_ = Phase::kDecode;
      return CERR_OK;
    }
    case Phase::kDecode: {
      bool finished = false;
      CapsResult result = decoder_->Step(*this, &finished);
      if (result == CERR_CORRUPT_DATA && rowsTaken_ > 0 && !failOnDamage_) {
        finished = true;  // show what the data held
      } else if (result != CERR_OK) {
        return EndWith(result);
      }
      // Tested before `finished`, so damage met after the last needed row still counts as a
      // complete picture.
      if (resampler_.Complete()) return EndWith(CRES_TASK_COMPLETE);
      if (finished) phase_ = Phase::kFill;
      return CERR_OK;
    }
    case Phase::kFill: {
      std::uint32_t rows = RowsPerStep(outWidth_);
      for (std::uint32_t y = resampler_.NextSourceRow(); y < resampler_.EndSourceRow() && rows > 0; ++y, --rows) {
        resampler_.AddUniformRow(y, kBackground, *sink_);
      }
      return resampler_.Complete() ? EndWith(CRES_TASK_COMPLETE) : CERR_OK;
    }
    case Phase::kRelease:
      return decoder_->ReleaseStep() ? Finish() : CERR_OK;
    case Phase::kDone:
      return outcome_;
  }
  return CERR_ILLEGAL_CALL;
}

}  // namespace caps
