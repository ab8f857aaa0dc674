/*
 * Owns list items and places them through an attached TileLayout. The list and its layout point at
 * each other, and SetLayout and DetachLayout change both links together. A change invalidates the
 * layout, which calls UpdateLayout; that pass asks the layout for the visible range, shows or
 * hides items through Realize, then applies position, opacity, scale and rotation. Items outside
 * the range stay in the list but hidden.
 */
#include "host/dravik/ItemList.h"

#include <cmath>
#include <vector>

#include "host/dravik/PathLayout.h"

namespace dravik {
namespace {

// A float scale as a 16.16 number, truncated; out of range gives 0.
LONG ToFixed(float value) {
  // 1.5 becomes 98304. The range test is written in the negative so that NaN fails it too.
  const double scaled = std::trunc(static_cast<double>(value) * 65536.0);
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return 0;
  return static_cast<LONG>(scaled);
}

}  // namespace

struct ItemList::Items {
  std::vector<ListItem*> items;
};

ItemList::ItemList() : m_Items(new Items) {}

ItemList::~ItemList() {
  // Must come first: detaching hides the realized items and reports them to a path layout, which
  // needs both still alive.
  DetachLayout();
  for (ListItem* item : m_Items->items) delete item;
  delete m_Items;
}

bool ItemList::AddItem(ListItem* item) {
  // On false the caller still owns the item; on true the list deletes it.
  if (!item || item->m_Owned) return false;
  item->m_Owned = true;
  // Items are only ever appended, so this index stays equal to the position in the vector.
  item->m_Index = static_cast<int>(m_Items->items.size());
  item->SetVisible(false);  // shown once a layout pass realizes it
  m_Items->items.push_back(item);
  if (m_Layout) m_Layout->Invalidate();
  return true;
}

int ItemList::GetItemCount() const { return static_cast<int>(m_Items->items.size()); }

ListItem* ItemList::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? m_Items->items[static_cast<std::size_t>(index)] : nullptr;
}

void ItemList::SetLayout(TileLayout* layout) {
  if (layout == m_Layout) return;
  DetachLayout();
  if (layout) {
    // A layout serves one list at a time, so its former list hides its items and lets go first.
    if (layout->m_Items) layout->m_Items->DetachLayout();
    layout->m_Items = this;
    m_Layout = layout;
    // The scroll offset stays within the new list's maximum.
    layout->SetScrollOffset(layout->GetScrollOffset());
  }
}

void ItemList::DetachLayout() {
  if (!m_Layout) return;
  // The empty range 0 to -1 hides every realized item. It needs m_Layout still set, because
  // Realize reads it.
  Realize(0, -1);
  m_Layout->m_Items = nullptr;
  m_Layout = nullptr;
}

int ItemList::GetHeadIndex() const {
  const int count = GetItemCount();
  if (!m_Layout || count == 0) return 0;
  const float tile = m_Layout->GetTileSize().y;
  if (!(tile > 0.0f)) return 0;
  // Rounds to the nearest tile: with tiles of 100, an offset of 130 gives 1 and 150 gives 2.
  const float head = std::floor(m_Layout->m_ScrollOffset.y / tile + 0.5f);
  if (!(head > 0.0f)) return 0;
  // Compared as floats before the cast, so a huge offset gives the last item and not an
  // overflowing conversion.
  return head < static_cast<float>(count - 1) ? static_cast<int>(head) : count - 1;
}

void ItemList::UpdateLayout(bool force) {
  // A setter that invalidates the layout during a pass comes back here and returns, instead of
  // recursing.
  if (!m_Layout || m_InPass) return;
  if (!force && !m_Layout->RequiresLayout()) return;
  m_InPass = true;
  ++m_Passes;
  const int count = GetItemCount();
  int first = 0;
  int last = count - 1;
  if (!m_Layout->GetDisableVirtualization()) {
    Vector3F low = m_Layout->GetScrollPos();
    const Vector3F view = m_Layout->GetViewportSize();
    Vector3F high{low.x + view.x, low.y + view.y, low.z + view.z};
    m_Layout->InflateVisibleRange(low, high);
    m_Layout->CalculateVisibleIndices(low, high, &first, &last);
    // Realize and the loop below index the items without a check of their own, so the range is
    // clipped to the list here.
    if (first < 0) first = 0;
    if (last > count - 1) last = count - 1;
  }
  Realize(first, last);

  PathLayout* path = m_Layout->m_AsPath;
  for (int index = first; index <= last; ++index) {
    ListItem* item = m_Items->items[static_cast<std::size_t>(index)];
    // A plain tile layout applies every property; a path layout can switch each one off, leaving
    // the item's own value.
    if (!path || path->m_ApplyPosition) item->SetPosition(m_Layout->GetItemPosition(index));
    if (!path || path->m_ApplyOpacity) item->SetOpacity(m_Layout->GetItemOpacity(index));
    if (!path || path->m_ApplyScale) {
      const Vector3F scale = m_Layout->GetItemScale(index);
      item->SetScaleX(ToFixed(scale.x));
      item->SetScaleY(ToFixed(scale.y));
    }
    if (!path || path->m_ApplyRotation) item->SetRotation(m_Layout->GetItemRotation(index));
    if (path) path->UpdateItemVisual(item, item);
  }
  m_Layout->m_Dirty = false;
  m_InPass = false;
}

// Touches only the difference between the old and new range: going from 2..5 to 4..7 hides 2 and
// 3, shows 6 and 7, and leaves 4 and 5 alone. Items are hidden before new ones are shown, and the
// range is stored last because both loops compare against the old one.
void ItemList::Realize(int first, int last) {
  PathLayout* path = m_Layout->m_AsPath;
  for (int index = m_FirstRealized; index <= m_LastRealized && index < GetItemCount(); ++index) {
    if (index >= first && index <= last) continue;
    ListItem* item = m_Items->items[static_cast<std::size_t>(index)];
    item->SetVisible(false);
    if (path) path->OnItemUnrealized(index, item);
  }
  for (int index = first; index <= last; ++index) {
    if (index >= m_FirstRealized && index <= m_LastRealized) continue;
    ListItem* item = m_Items->items[static_cast<std::size_t>(index)];
    item->SetVisible(true);
    if (path) path->OnItemRealized(index, item);
  }
  m_FirstRealized = first;
  m_LastRealized = last;
}

}  // namespace dravik
