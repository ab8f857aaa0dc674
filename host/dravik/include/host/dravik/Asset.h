// dravik::Asset: a named, showable part of a scene (a node, a clip, a sprite).
#pragma once

#include "host/dravik/SceneObject.h"

namespace dravik {

class Node;

class Asset : public SceneObject {
 public:
  explicit Asset(LPCWSTR name = nullptr);
  ~Asset() override;

  // The asset's name; never null (empty when it has none).
  LPCWSTR GetName() const;
  void SetName(LPCWSTR name);

  bool GetVisible() const { return m_Visible; }
  void SetVisible(bool visible) { m_Visible = visible; }

  // This asset as a node, or null when it holds no assets.
  virtual Node* AsNode();
  const Node* AsNode() const { return const_cast<Asset*>(this)->AsNode(); }

  // The node or list that owns this asset, if any: an asset has one owner at most.
  bool HasOwner() const { return m_Owned; }
  Node* GetParent() const { return m_Parent; }

 private:
  friend class Node;
  friend class Component;
  friend class ItemList;
  WCHAR* m_Name = nullptr;
  Node* m_Parent = nullptr;
  bool m_Owned = false;
  bool m_Visible = true;
};

}  // namespace dravik
