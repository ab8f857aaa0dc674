/*
 * Builds a tree in which each node owns and deletes its children. AddChild sets the owned flag and
 * parent link that guard the tree's shape, and AssetScope searches the tree by name. The child
 * list is created with the first child, so a null m_Children means a leaf.
 */
#include "host/dravik/Node.h"

#include <cmath>
#include <vector>

#include "platform/wide.h"

namespace dravik {

struct Node::Children {
  std::vector<Asset*> assets;
};

// Matches exact names among descendants, not the starting node itself. On failure *found is null;
// `found` may be null when only the answer matters.
bool AssetScope::FindAsset(LPCWSTR name, Asset** found) const {
  if (found) *found = nullptr;
  if (!name || !m_Node->m_Children) return false;
  // Breadth first: a direct child wins over a deeper asset of the same name.
  std::vector<const Node*> level{m_Node};
  while (!level.empty()) {
    std::vector<const Node*> next;
    for (const Node* node : level) {
      if (!node->m_Children) continue;
      for (Asset* asset : node->m_Children->assets) {
        if (wcscmp(asset->GetName(), name) == 0) {
          if (found) *found = asset;
          return true;
        }
        // Assets that are not nodes answer null and end their branch.
        if (const Node* child = asset->AsNode()) next.push_back(child);
      }
    }
    level.swap(next);
  }
  return false;
}

Node::Node(LPCWSTR name) : Asset(name) { AddTypeName(u"Node"); }

Node::~Node() {
  if (m_Children)
    for (Asset* asset : m_Children->assets) delete asset;
  delete m_Children;
}

bool Node::AddChild(Asset* child) {
  // A second owner would mean a second delete, so an owned child is refused.
  if (!child || child->m_Owned) return false;
  // Refuses the node itself and any ancestor, since a cycle would make the destructors delete each
  // other in turn.
  for (const Node* up = this; up; up = up->m_Parent)
    if (up == child) return false;
  if (!m_Children) m_Children = new Children;
  m_Children->assets.push_back(child);
  child->m_Owned = true;
  child->m_Parent = this;
  return true;
}

DWORD Node::GetChildCount() const { return m_Children ? static_cast<DWORD>(m_Children->assets.size()) : 0; }

Asset* Node::GetChild(DWORD index) const {
  return index < GetChildCount() ? m_Children->assets[index] : nullptr;
}

void Node::SetRotation(const Vector3F& degrees) {
  m_Rotation = degrees;
  const float x = std::trunc(degrees.x);
  // Keeps whole degrees of x, cut toward zero: 90.7 gives 90 and -90.7 gives -90. NaN or a value
  // outside the range of a short gives 0, while m_Rotation keeps the full input.
  m_Angle = std::isfinite(x) && x >= -32768.0f && x <= 32767.0f ? static_cast<short>(x) : 0;
}

}  // namespace dravik
