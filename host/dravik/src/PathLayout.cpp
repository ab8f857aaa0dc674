#include "host/dravik/PathLayout.h"

#include <vector>

#include "host/dravik/ItemList.h"

namespace dravik {

struct PathLayout::Path {
  struct Point {
    Vector3F position;
    float opacity;
  };
  std::vector<Point> points;
  DWORD realized = 0;

  // The point an item `step` places past the head stands at (the last one for an item
  // beyond the path), or null when the path is empty or the item comes before the head.
  const Point* PointAt(long long step) const {
    if (points.empty() || step < 0) return nullptr;
    return step < static_cast<long long>(points.size()) ? &points[static_cast<std::size_t>(step)] : &points.back();
  }
};

PathLayout::PathLayout() : m_Path(new Path) { m_AsPath = this; }

PathLayout::~PathLayout() {
  // Let the list go while the path is still whole: it tells of the items it lets go.
  if (ItemList* list = GetItemList()) list->SetLayout(nullptr);
  delete m_Path;
}

Vector3F PathLayout::GetItemPosition(int index) {
  const Path::Point* point = m_Path->PointAt(static_cast<long long>(index) - GetHeadIndex());
  return point ? point->position : TileLayout::GetItemPosition(index);
}

float PathLayout::GetItemOpacity(int index) {
  const Path::Point* point = m_Path->PointAt(static_cast<long long>(index) - GetHeadIndex());
  return point ? point->opacity : TileLayout::GetItemOpacity(index);
}

void PathLayout::NotifyPathChanged() { Invalidate(); }

void PathLayout::UpdateItemVisual(IListItem*, Node*) {}

void PathLayout::OnItemRealized(int, IListItem*) { ++m_Path->realized; }

void PathLayout::OnItemUnrealized(int, IListItem*) {
  if (m_Path->realized > 0) --m_Path->realized;
}

void PathLayout::AddPathPoint(const Vector3F& position, float opacity) {
  m_Path->points.push_back({position, opacity});
  NotifyPathChanged();
}

void PathLayout::ClearPath() {
  m_Path->points.clear();
  NotifyPathChanged();
}

DWORD PathLayout::GetPathPointCount() const { return static_cast<DWORD>(m_Path->points.size()); }

DWORD PathLayout::GetRealizedCount() const { return m_Path->realized; }

}  // namespace dravik
