/*
 * Computes where each photo item stands and how it is turned, from its distance to the current
 * head index. The constructor reads the screen settings once and draws the random turns; the item
 * getters then combine those with the head index on every call, so moving the head rearranges the
 * stack without any stored positions. Steps 0 to 4 form the visible stack, and the position,
 * opacity and rotation getters must agree on that range. UpdateItemVisual works the other way
 * round and derives the shadow from the node's present angle.
 */
#include "service/AlbumPathLayout.h"

#include "foundation/PanelQuery.h"
#include "host/ServiceHost.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/Node.h"
#include "platform/clock.h"
#include "platform/wide.h"
#include "service/EngineTypeNames.h"
#include "service/Vistorel.h"
#include "service/VistorelService.h"

namespace Parvel::Services::Vistorel {
namespace {

using dravik::Vector3F;

constexpr DWORD kSettingCapacity = 256;

// Whether the store's setting reads exactly "true". The comparison stays within the
// buffer, so a value the store left unterminated cannot be read past.
bool SettingIsTrue(parvel::IParvelStore* store, LPCWSTR name) {
  WCHAR value[kSettingCapacity] = {};
  DWORD capacity = kSettingCapacity;
  if (!store->GetStringSetting(1, name, value, &capacity)) return false;
  // Five units take in the terminator, so "true1" does not match.
  return wcsncmp(value, u"true", 5) == 0;
}

// The y of the items h to h + 4, by row.
constexpr float kRows[4][5] = {
    {55.0f, -60.0f, -70.0f, -80.0f, -90.0f},      // landscape
    {23.0f, -130.0f, -140.0f, -150.0f, -160.0f},  // VGA
    {80.0f, -60.0f, -70.0f, -80.0f, -90.0f},      // HVGA
    {80.0f, -80.0f, -90.0f, -100.0f, -110.0f},    // other
};
enum Row { kLandscapeRow, kVgaRow, kHvgaRow, kOtherRow };

// How many places `index` stands after the head; outside 0 to 4 means off the stack.
long long StepsFromHead(int index, int head) { return static_cast<long long>(index) - head; }

// The cast turns a negative index into a very large number, so one comparison checks both ends.
bool IsStored(int index) { return static_cast<unsigned>(index) < AlbumPathLayout::kTurnCount; }

// Whether the application shows its window turned to landscape.
bool ApplicationInLandscape() {
  const ServicePtr<parvel::IParvelApplication> application = GetParvelApplication();
  return application && application->GetOrientation() == 1;
}

}  // namespace

AlbumPathLayout::AlbumPathLayout() {
  // The store is held to the end of the construction.
  const ServicePtr<parvel::IParvelStore> store = GetParvelStore();
  // Without a store both flags keep their initial 0.
  if (store) {
    m_Landscape = SettingIsTrue(store.Get(), u"EnableLandscape") ? 1 : 0;
    m_VGA = SettingIsTrue(store.Get(), u"VGAParvel") ? 1 : 0;
  }
  m_ApplyPosition = 1;
  m_ApplyOpacity = 1;
  m_ApplyScale = 1;
  m_ApplyRotation = 1;
  m_HVGA = IsPanelHVGA() ? 1 : 0;
  ResetItemsZRotation();
}

AlbumPathLayout::~AlbumPathLayout() = default;

void AlbumPathLayout::ResetItemsZRotation() {
  for (int i = 0; i < kTurnCount; ++i) {
    // The low two bits give 0 to 3, shifted to -2 to 1. A draw of 3 thus makes 8 degrees for an
    // even item and -6 for an odd one.
    const float d = static_cast<float>(static_cast<int>(Random() & 3) - 2);
    m_ZRotations[i] = i % 2 == 0 ? d + 7.0f : d - 7.0f;
  }
}

float AlbumPathLayout::GetItemZRotation(int index) const {
  if (IsStored(index)) return m_ZRotations[index];
  return index % 2 == 0 ? 7.0f : -7.0f;
}

void AlbumPathLayout::ReflectItemZRotation(int index) {
  if (IsStored(index)) m_ZRotations[index] = -m_ZRotations[index];
}

Vector3F AlbumPathLayout::GetScrollFraction() {
  const Vector3F offset = GetScrollOffset();
  const Vector3F max = GetMaxScrollOffset();
  // An axis that cannot scroll has a maximum of 0 and reports fraction 0 instead of dividing by
  // it.
  return {max.x == 0.0f ? 0.0f : offset.x / max.x, max.y == 0.0f ? 0.0f : offset.y / max.y,
          max.z == 0.0f ? 0.0f : offset.z / max.z};
}

void AlbumPathLayout::SetScrollFraction(const Vector3F& fraction) {
  const Vector3F max = GetMaxScrollOffset();
  SetScrollOffset({fraction.x * max.x, fraction.y * max.y, fraction.z * max.z});
}

void AlbumPathLayout::InflateVisibleRange(Vector3F& first, Vector3F& second) {
  first.y = first.y - 200.0f;
  second.y = second.y + 200.0f;
}

Vector3F AlbumPathLayout::GetItemPosition(int index) {
  const int head = GetHeadIndex();
  Row row = kOtherRow;
  // The first match wins, so landscape beats VGA and VGA beats HVGA. The orientation is asked on
  // each call, so a turned window takes effect at the next layout.
  if (m_Landscape == 1 && ApplicationInLandscape())
    row = kLandscapeRow;
  else if (m_VGA == 1)
    row = kVgaRow;
  else if (m_HVGA == 1)
    row = kHvgaRow;
  // The difference is taken in 64 bits, so extreme indices cannot overflow. With head 10 on VGA,
  // item 12 is step 2 and gets y = -140; items off the stack get 500.
  const long long step = StepsFromHead(index, head);
  if (step >= 0 && step <= 4) return {0.0f, kRows[row][step], 100.0f};
  return {0.0f, 500.0f, 100.0f};
}

float AlbumPathLayout::GetItemOpacity(int index) {
  const long long step = StepsFromHead(index, GetHeadIndex());
  return step >= 0 && step <= 4 ? 100.0f : 0.0f;
}

Vector3F AlbumPathLayout::GetItemScale(int) { return {1.0f, 1.0f, 1.0f}; }

Vector3F AlbumPathLayout::GetItemRotation(int index) {
  const long long step = StepsFromHead(index, GetHeadIndex());
  if (step == 0) return {0.0f, 0.0f, GetItemZRotation(index)};
  if (step >= 1 && step <= 4) {
    // The fan angle depends on the index, not the step, so an item keeps it while the head moves:
    // item 6 has 6 & 3 = 2 and stays at -10.
    static constexpr float kFan[4] = {10.0f, 20.0f, -10.0f, -15.0f};
    return {m_VGA == 1 ? -87.0f : -93.0f, kFan[static_cast<unsigned>(index) & 3u], 0.0f};
  }
  return {0.0f, -90.0f, 0.0f};
}

void AlbumPathLayout::UpdateItemVisual(dravik::IListItem*, dravik::Node* node) {
  if (!node) return;
  const int angle = node->GetAngle();
  if (dravik::GLESSprite2D* shadow = FindSprite(node, u"edgeShadowSprit")) {
    // The shadow grows from 20 at angle 0 to 100 at -180: at -90 it is 20 + 40 = 60. Positive
    // angles keep 20.
    int alpha = 20;
    if (angle < -180)
      alpha = 100;
    else if (angle < 0)
      alpha = 20 - angle * 80 / 180;
    shadow->SetAlpha(alpha << 16);
  }
  ZAVVistorel::PhotoItemMultiSampling(node);
}

}  // namespace Parvel::Services::Vistorel
