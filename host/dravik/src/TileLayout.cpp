/*
 * Lays items out in one vertical column of equal tiles and keeps the scroll offset within its
 * limits. Setters store a value and call Invalidate, which marks the layout dirty and has the
 * attached list run a pass. In that pass the list calls back for the visible indices and for each
 * item's position, opacity, scale and rotation. Without a list the values are kept, but the item
 * count is taken as 0.
 */
#include "host/dravik/TileLayout.h"

#include <cmath>

#include "host/dravik/ItemList.h"

namespace dravik {
namespace {

float Clamp(float value, float low, float high) {
  if (!(value > low)) return low;  // NaN included
  return value < high ? value : high;
}

// An axis that cannot scroll has a maximum of 0 and reports fraction 0.
float Ratio(float part, float whole) { return whole == 0.0f ? 0.0f : part / whole; }

}  // namespace

TileLayout::TileLayout() = default;

TileLayout::~TileLayout() {
  // Only the list's pointer is cleared; its items keep their current state.
  if (m_Items) m_Items->m_Layout = nullptr;
}

void TileLayout::SetViewportSize(const Vector3F& size) {
  m_ViewportSize = size;
  Invalidate();
}

Vector3F TileLayout::GetViewportSize() { return m_ViewportSize; }

void TileLayout::SetDisableVirtualization(bool disable) {
  m_DisableVirtualization = disable;
  Invalidate();
}

Vector3F TileLayout::GetScrollFraction() {
  const Vector3F offset = GetScrollOffset();
  const Vector3F max = GetMaxScrollOffset();
  return {Ratio(offset.x, max.x), Ratio(offset.y, max.y), Ratio(offset.z, max.z)};
}

void TileLayout::SetScrollFraction(const Vector3F& fraction) {
  const Vector3F max = GetMaxScrollOffset();
  // The inverse of GetScrollFraction: 0.5 with a maximum of 400 scrolls to 200. Fractions outside
  // 0 to 1 are clamped by SetScrollOffset.
  SetScrollOffset({fraction.x * max.x, fraction.y * max.y, fraction.z * max.z});
}

Vector3F TileLayout::GetScrollPos() { return m_ScrollOffset; }

bool TileLayout::RequiresLayout() { return m_Dirty; }

void TileLayout::InflateVisibleRange(Vector3F&, Vector3F&) {}

// Turns a window into an inclusive index range, counting partly visible tiles. With 10 tiles of
// 100, a window from 250 to 550 gives 2 to 5.
void TileLayout::CalculateVisibleIndices(const Vector3F& first, const Vector3F& second, int* firstIndex,
                                         int* lastIndex) {
  const int count = m_Items ? m_Items->GetItemCount() : 0;
  *firstIndex = 0;
  *lastIndex = count - 1;
  const float tile = m_TileSize.y;
  // Without a positive tile height there is nothing to divide by, so the range stays at all items.
  if (count == 0 || !(tile > 0.0f)) return;
  const float low = Clamp(std::floor(first.y / tile), 0.0f, static_cast<float>(count - 1));
  const float high = std::floor(second.y / tile);
  // A window wholly above the first item, reversed or holding NaN gives 0 to -1, which callers
  // treat as empty.
  if (high < 0.0f || !(first.y <= second.y)) {
    *lastIndex = -1;
    return;
  }
  *firstIndex = static_cast<int>(low);
  *lastIndex = static_cast<int>(Clamp(high, 0.0f, static_cast<float>(count - 1)));
}

Vector3F TileLayout::GetItemPosition(int index) {
  // Relative to the scrolled view: item 3 with tiles of 100 and an offset of 250 stands at 50.
  return {0.0f, static_cast<float>(index) * m_TileSize.y - m_ScrollOffset.y, 0.0f};
}

float TileLayout::GetItemOpacity(int) { return 100.0f; }

Vector3F TileLayout::GetItemScale(int) { return {1.0f, 1.0f, 1.0f}; }

Vector3F TileLayout::GetItemRotation(int) { return {}; }

Vector3F TileLayout::GetScrollOffset() { return m_ScrollOffset; }

// The maximum is 0 for x and z, so only y can move; NaN becomes 0.
void TileLayout::SetScrollOffset(const Vector3F& offset) {
  const Vector3F max = GetMaxScrollOffset();
  m_ScrollOffset = {Clamp(offset.x, 0.0f, max.x), Clamp(offset.y, 0.0f, max.y), Clamp(offset.z, 0.0f, max.z)};
  Invalidate();
}

Vector3F TileLayout::GetMaxScrollOffset() {
  const int count = m_Items ? m_Items->GetItemCount() : 0;
  // At the maximum the last item stands at the top of the view: 5 tiles of 100 allow 400. The
  // viewport height plays no part.
  const float extent = count > 1 ? static_cast<float>(count - 1) * m_TileSize.y : 0.0f;
  return {0.0f, extent > 0.0f ? extent : 0.0f, 0.0f};
}

void TileLayout::SetTileSize(const Vector3F& size) {
  m_TileSize = size;
  SetScrollOffset(m_ScrollOffset);  // the maximum may have changed
}

int TileLayout::GetHeadIndex() const { return m_Items ? m_Items->GetHeadIndex() : 0; }

void TileLayout::Invalidate() {
  // Set before the call, because UpdateLayout returns early when RequiresLayout is false. The list
  // clears it at the end of a pass.
  m_Dirty = true;
  if (m_Items) m_Items->UpdateLayout();
}

}  // namespace dravik
