// The engine's layout interfaces. A layout answers, for the items of the list it
// lays out, where each goes and how it shows; the list (dravik::ItemList) asks it
// item by item and applies the answers to the items' nodes.
//
// The virtual operations stand in their tables in the order declared here, the
// base interface's first; a derived layout replaces them in place.
#pragma once

#include "host/dravik/Vector3F.h"

namespace dravik {

class IListItem;
class Node;

class ILayout {
 public:
  // The size of the view the list shows, in the layout's units.
  virtual void SetViewportSize(const Vector3F& size) = 0;
  virtual Vector3F GetViewportSize() = 0;
  // True: every item is realized and laid out, not only those in view.
  virtual void SetDisableVirtualization(bool disable) = 0;
  // The scroll offset as a fraction of its maximum, per component.
  virtual Vector3F GetScrollFraction() = 0;
  virtual void SetScrollFraction(const Vector3F& fraction) = 0;
  virtual ~ILayout();
  // The scroll position the view shows: the scroll offset, as far as the layout has
  // taken it up.
  virtual Vector3F GetScrollPos() = 0;
  // True when the list must lay its items out again.
  virtual bool RequiresLayout() = 0;
};

// A layout of a numbered list of items.
class IListLayout : public ILayout {
 public:
  ~IListLayout() override;
  // Widens the range [first, second] of the view in which items are realized.
  virtual void InflateVisibleRange(Vector3F& first, Vector3F& second) = 0;
  // The items whose places fall in [first, second]: indexes `*firstIndex` to
  // `*lastIndex`, both included; `*lastIndex` < `*firstIndex` when none.
  virtual void CalculateVisibleIndices(const Vector3F& first, const Vector3F& second, int* firstIndex,
                                       int* lastIndex) = 0;
  virtual Vector3F GetItemPosition(int index) = 0;
  // Percent: 0 transparent, 100 opaque.
  virtual float GetItemOpacity(int index) = 0;
  virtual Vector3F GetItemScale(int index) = 0;
  // Degrees about x, y and z.
  virtual Vector3F GetItemRotation(int index) = 0;
};

// A layout that steps through its items one at a time.
class ISequentialListLayout : public ILayout {
 public:
  ~ISequentialListLayout() override;
  virtual int GetCurrentIndex() = 0;
  virtual void MoveToIndex(int index) = 0;
};

}  // namespace dravik
