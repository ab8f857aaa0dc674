// dravik::ItemList: the engine's list of items, laid out by a layout. A layout pass
// asks the layout which items are in view (its visible range, widened by
// InflateVisibleRange), realizes those, and gives each realized item's node the
// layout's position, opacity, scale and rotation; a path layout then adjusts the
// item's visuals (UpdateItemVisual). Items that leave the view are hidden.
#pragma once

#include "host/dravik/IListItem.h"
#include "host/dravik/TileLayout.h"

namespace dravik {

class ItemList {
 public:
  ItemList();
  ~ItemList();
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;

  // Takes ownership of `item` (made with new); it becomes item GetItemCount() - 1.
  // Refused (false) for null and for an item that has an owner already.
  bool AddItem(ListItem* item);
  int GetItemCount() const;
  ListItem* GetItem(int index) const;

  // The layout stays its owner's; it is let go when either side is destroyed.
  void SetLayout(TileLayout* layout);
  TileLayout* GetLayout() const { return m_Layout; }

  // The head of the list: the layout's, 0 without one.
  int GetHeadIndex() const;
  // Lays the items out when the layout requires it, or always when `force`.
  void UpdateLayout(bool force = false);
  // The items realized by the last pass: from GetFirstRealized to GetLastRealized.
  int GetFirstRealized() const { return m_FirstRealized; }
  int GetLastRealized() const { return m_LastRealized; }
  DWORD GetLayoutPassCount() const { return m_Passes; }

 private:
  friend class TileLayout;
  void Realize(int first, int last);
  void DetachLayout();

  struct Items;
  Items* m_Items;
  TileLayout* m_Layout = nullptr;
  int m_FirstRealized = 0;
  int m_LastRealized = -1;
  DWORD m_Passes = 0;
  bool m_InPass = false;
};

}  // namespace dravik
