// Multi-sampling of the sprites of a photo item and of the time-slot component:
// on while a photo item's node is tilted back (a negative angle) or the time slot is
// scaled below 0.8, with the weights and offsets that suit the panel.
#include <bit>

#include "foundation/PanelQuery.h"
#include "host/dravik/Component.h"
#include "host/dravik/GLESSprite2D.h"
#include "service/EngineTypeNames.h"
#include "service/Vistorel.h"
#include "binding_runtime/SwigRuntime.h"

namespace {

using dravik::GLESSprite2D;

// The 16.16 values of the constants, each computed from its exact float once.
LONG Fixed(std::uint32_t floatBits) { return FloatToFixed(std::bit_cast<float>(floatBits)); }
LONG Offset0028() { static const LONG value = Fixed(0x3B378034u); return value; }  // 0.0028
LONG Offset0038() { static const LONG value = Fixed(0x3B79096Cu); return value; }  // 0.0038
LONG Offset0078() { static const LONG value = Fixed(0x3BFF9724u); return value; }  // 0.0078
LONG Offset004() { static const LONG value = Fixed(0x3B83126Fu); return value; }   // 0.004
LONG Offset002() { static const LONG value = Fixed(0x3B03126Fu); return value; }   // 0.002
LONG Weight02() { static const LONG value = Fixed(0x3E4CCCCDu); return value; }    // 0.2
constexpr float kPointTwo = std::bit_cast<float>(0x3E4CCCCDu);
constexpr float kPointSeventeen = std::bit_cast<float>(0x3E2E147Bu);
constexpr float kScaleThreshold = std::bit_cast<float>(0x3F4CCCCDu);  // 0.8

void Write(dravik::AnnouncedFixed& property, LONG value) {
  property.Write(value);
  property.NotifyChanged(value);
}

// A photo sprite switched on: offsets x and y, then the weight where one is given.
void PhotoOn(GLESSprite2D* sprite, LONG offsetX, LONG offsetY, const LONG* weight = nullptr) {
  sprite->SetMultiSampling(true);
  Write(sprite->MultiSamplingOffsetX, offsetX);
  Write(sprite->MultiSamplingOffsetY, offsetY);
  if (weight) Write(sprite->MultiSamplingWeight, *weight);
}

// A time-slot sprite switched on: the weight, then offsets x and y.
void SlotOn(GLESSprite2D* sprite, LONG weight, LONG offsetX, LONG offsetY) {
  sprite->SetMultiSampling(true);
  Write(sprite->MultiSamplingWeight, weight);
  Write(sprite->MultiSamplingOffsetX, offsetX);
  Write(sprite->MultiSamplingOffsetY, offsetY);
}

}  // namespace

void ZAVVistorel::PhotoItemMultiSampling(dravik::Node* node) {
  if (!node) return;
  const short angle = node->GetAngle();
  const bool tilted = angle < 0;
  const bool hvga = ::IsPanelHVGA();

  bool boardHidden = false;
  if (GLESSprite2D* board = FindSprite(node, u"WhiteBoard")) {
    if (!board->GetVisible()) {
      boardHidden = true;
    } else if (!tilted) {
      board->SetMultiSampling(false);
    } else if (hvga) {
      const LONG weight = Weight02();
      PhotoOn(board, Offset0028(), Offset0078(), &weight);
    } else {
      PhotoOn(board, Offset0028(), Offset0038());
    }
  }

  if (boardHidden) {
    GLESSprite2D* video = FindSprite(node, u"videoBKSprit");
    if (video && video->GetVisible()) {
      if (!tilted)
        video->SetMultiSampling(false);
      else
        PhotoOn(video, Offset0028(), Offset004());
    }
  }

  if (GLESSprite2D* picture = FindSprite(node, u"TmpPic")) {
    if (!tilted) {
      picture->SetMultiSampling(false);
    } else if (hvga) {
      const LONG weight = Weight02();
      PhotoOn(picture, Offset004(), Offset004(), &weight);
    } else if (picture->GetWidth() > picture->GetHeight()) {
      PhotoOn(picture, Offset002(), Offset004());
    } else {
      PhotoOn(picture, Offset004(), Offset002());
    }
  }
}

void ZAVVistorel::TimeSlotMultiSampling(dravik::Component* component) {
  if (!component) return;
  GLESSprite2D* frame = FindSprite(component->GetComponentClip(), u"WhiteFrame");
  GLESSprite2D* touch = FindSprite(component->GetComponentClip(), u"TouchPanel");
  if (!frame || !touch) return;

  const bool wider = frame->GetWidth() > frame->GetHeight();
  const LONG fixedScale = wider ? component->GetScaleX() : component->GetScaleY();
  const float scale = static_cast<float>(fixedScale) * 0x1p-16f;
  if (!(scale < kScaleThreshold)) {
    frame->SetMultiSampling(false);
    touch->SetMultiSampling(false);
    return;
  }
  if (wider) {
    const LONG weight = FloatToFixed(kPointTwo / scale);
    SlotOn(frame, weight, Offset004(), Offset004());
    SlotOn(touch, weight, Offset002(), Offset004());
  } else {
    const float inverse = 1.0f / scale;
    SlotOn(frame, FloatToFixed(inverse * kPointTwo), Offset004(), Offset004());
    SlotOn(touch, FloatToFixed(inverse * kPointSeventeen), Offset004(), Offset002());
  }
}
