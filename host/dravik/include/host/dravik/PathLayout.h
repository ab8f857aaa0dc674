// dravik::PathLayout: a tile layout whose items follow a path of points. Item i
// stands at the path point i places after the head (the last point for the items
// beyond it), with the point's opacity; items before the head keep their tiles. A
// derived layout may replace the answers and adjust each item's visuals when the
// list lays it out.
#pragma once

#include "host/dravik/TileLayout.h"
#include "platform/types.h"

namespace dravik {

class IListItem;
class Node;

// Told when the list realizes an item (brings it into view) and when it lets an
// item go.
class RealizedItemCallback {
 public:
  virtual void OnItemRealized(int index, IListItem* item) = 0;
  virtual void OnItemUnrealized(int index, IListItem* item) = 0;

 protected:
  ~RealizedItemCallback() = default;
};

class PathLayout : public TileLayout, public RealizedItemCallback {
 public:
  PathLayout();
  ~PathLayout() override;

  Vector3F GetItemPosition(int index) override;
  float GetItemOpacity(int index) override;
  // The path changed: lay the list out again.
  virtual void NotifyPathChanged();
  // Called for each item the list lays out, after its node got the layout's answers.
  virtual void UpdateItemVisual(IListItem* item, Node* node);

  void OnItemRealized(int index, IListItem* item) override;
  void OnItemUnrealized(int index, IListItem* item) override;

  // The path: points with an opacity each. Adding a point announces the change.
  void AddPathPoint(const Vector3F& position, float opacity);
  void ClearPath();
  DWORD GetPathPointCount() const;
  // How many items are realized now.
  DWORD GetRealizedCount() const;

 protected:
  // Which of the layout's answers the list applies to an item's node: position,
  // opacity, scale and rotation; all 1 unless a derived layout says otherwise.
  BYTE m_ApplyPosition = 1;
  BYTE m_ApplyOpacity = 1;
  BYTE m_ApplyScale = 1;
  BYTE m_ApplyRotation = 1;

 private:
  friend class ItemList;
  struct Path;
  Path* m_Path;
};

}  // namespace dravik
