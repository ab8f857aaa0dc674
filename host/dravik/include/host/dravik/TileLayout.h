// dravik::TileLayout: items in one column of tiles of equal size, item i at
// i times the tile height, scrolled by the layout's scroll offset. The head of the
// list is the item at the scroll offset.
#pragma once

#include "host/dravik/ILayout.h"

namespace dravik {

class ItemList;
class PathLayout;

class TileLayout : public IListLayout {
 public:
  TileLayout();
  ~TileLayout() override;
  TileLayout(const TileLayout&) = delete;
  TileLayout& operator=(const TileLayout&) = delete;

  void SetViewportSize(const Vector3F& size) override;
  Vector3F GetViewportSize() override;
  void SetDisableVirtualization(bool disable) override;
  Vector3F GetScrollFraction() override;
  void SetScrollFraction(const Vector3F& fraction) override;
  Vector3F GetScrollPos() override;
  bool RequiresLayout() override;
  void InflateVisibleRange(Vector3F& first, Vector3F& second) override;
  void CalculateVisibleIndices(const Vector3F& first, const Vector3F& second, int* firstIndex,
                               int* lastIndex) override;
  Vector3F GetItemPosition(int index) override;
  float GetItemOpacity(int index) override;
  Vector3F GetItemScale(int index) override;
  Vector3F GetItemRotation(int index) override;

  // The scroll offset, kept within 0 and the maximum; setting it lays the list out
  // again.
  Vector3F GetScrollOffset();
  void SetScrollOffset(const Vector3F& offset);
  // Zero up to the last item's tile: (0, (count - 1) x tile height, 0).
  Vector3F GetMaxScrollOffset();

  Vector3F GetTileSize() const { return m_TileSize; }
  void SetTileSize(const Vector3F& size);
  bool GetDisableVirtualization() const { return m_DisableVirtualization; }

  // The list this layout lays out, or null; set by ItemList::SetLayout.
  ItemList* GetItemList() const { return m_Items; }
  // The index of the item at the head of the list: the one whose tile holds the
  // scroll offset (rounded to the nearest tile), 0 for an empty list.
  int GetHeadIndex() const;

 protected:
  // The list needs laying out again.
  void Invalidate();

 private:
  friend class ItemList;
  friend class PathLayout;
  ItemList* m_Items = nullptr;
  // This layout as a path layout, set by PathLayout: the list asks it for item
  // visuals and tells it of realized items.
  PathLayout* m_AsPath = nullptr;
  Vector3F m_TileSize{0.0f, 100.0f, 0.0f};
  Vector3F m_ViewportSize{480.0f, 800.0f, 0.0f};
  Vector3F m_ScrollOffset;
  bool m_DisableVirtualization = false;
  bool m_Dirty = true;
};

}  // namespace dravik
