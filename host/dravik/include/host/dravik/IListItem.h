// dravik::IListItem: an item of a list that a layout places. Its node (a virtual
// base) is what the layout's answers are applied to.
#pragma once

#include "host/dravik/Node.h"

namespace dravik {

class IListItem : public virtual Node {
 public:
  ~IListItem() override;
  // The item's place in its list; -1 while in none.
  virtual int GetItemIndex() const = 0;

 protected:
  IListItem();
};

// The engine's list item: a node that a list numbers.
class ListItem : public IListItem {
 public:
  explicit ListItem(LPCWSTR name = nullptr);
  ~ListItem() override;
  int GetItemIndex() const override { return m_Index; }

 private:
  friend class ItemList;
  int m_Index = -1;
};

}  // namespace dravik
