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
};

PathLayout::PathLayout() : m_Path(new Path) { m_AsPath = this; }

PathLayout::~PathLayout() {
  // Let the list go while the path is still whole: it tells of the items it lets go.
  if (ItemList* list = GetItemList()) list->SetLayout(nullptr);
  delete m_Path;
}

Vector3F PathLayout::GetItemPosition(int index) {
  const long long step = static_cast<long long>(index) - GetHeadIndex();
  if (m_Path->points.empty() || step < 0) return TileLayout::GetItemPosition(index);
  const std::size_t at = step < static_cast<long long>(m_Path->points.size()) ? static_cast<std::size_t>(step)
                                                                             : m_Path->points.size() - 1;
  return m_Path->points[at].position;
}

float PathLayout::GetItemOpacity(int index) {
  const long long step = static_cast<long long>(index) - GetHeadIndex();
  if (m_Path->points.empty() || step < 0) return TileLayout::GetItemOpacity(index);
  const std::size_t at = step < static_cast<long long>(m_Path->points.size()) ? static_cast<std::size_t>(step)
                                                                             : m_Path->points.size() - 1;
  return m_Path->points[at].opacity;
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
