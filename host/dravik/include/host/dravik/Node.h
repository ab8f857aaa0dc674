// dravik::Node: an asset that holds other assets and carries its placement: a
// position, an opacity (percent), a rotation (degrees about x, y and z), a scale
// (16.16 x and y) and an angle, the node's tilt in signed 16-bit whole degrees.
// When a layout places a node, the angle follows the rotation about x.
#pragma once

#include "host/dravik/Asset.h"
#include "host/dravik/Vector3F.h"

namespace dravik {

class Node;

// The assets under one node, found by name.
class AssetScope {
 public:
  // True when an asset named `name` is somewhere under the node (children first,
  // then their children, in the order added); `*found` is then that asset, else null.
  bool FindAsset(LPCWSTR name, Asset** found) const;

 private:
  friend class Node;
  explicit AssetScope(const Node* node) : m_Node(node) {}
  const Node* m_Node;
};

class Node : public Asset {
 public:
  explicit Node(LPCWSTR name = nullptr);
  ~Node() override;
  Node* AsNode() override { return this; }

  // Takes ownership of `child` (an asset made with new). Refused (false, nothing
  // changes) for null, for an asset that has an owner already, and for this node or
  // one of its ancestors, which would make the scene a loop.
  bool AddChild(Asset* child);
  DWORD GetChildCount() const;
  Asset* GetChild(DWORD index) const;

  AssetScope* GetAssetScope() { return &m_Scope; }

  short GetAngle() const { return m_Angle; }
  void SetAngle(short degrees) { m_Angle = degrees; }

  LONG GetScaleX() const { return m_ScaleX; }
  LONG GetScaleY() const { return m_ScaleY; }
  void SetScaleX(LONG fixed) { m_ScaleX = fixed; }
  void SetScaleY(LONG fixed) { m_ScaleY = fixed; }

  const Vector3F& GetPosition() const { return m_Position; }
  void SetPosition(const Vector3F& position) { m_Position = position; }
  float GetOpacity() const { return m_Opacity; }
  void SetOpacity(float percent) { m_Opacity = percent; }
  const Vector3F& GetRotation() const { return m_Rotation; }
  // Sets the rotation and the angle with it: the rotation about x, truncated to
  // whole degrees.
  void SetRotation(const Vector3F& degrees);

 private:
  friend class AssetScope;
  struct Children;
  Children* m_Children = nullptr;
  AssetScope m_Scope{this};
  short m_Angle = 0;
  LONG m_ScaleX = 0x10000;
  LONG m_ScaleY = 0x10000;
  Vector3F m_Position;
  float m_Opacity = 100.0f;
  Vector3F m_Rotation;
};

}  // namespace dravik
