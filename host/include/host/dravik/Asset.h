// dravik::Asset: a named, showable part of a scene (a node, a clip, a sprite).
#pragma once

#include "host/dravik/SceneObject.h"

namespace dravik {

class Asset : public SceneObject {
 public:
  explicit Asset(LPCWSTR name = nullptr);
  ~Asset() override;

  // The asset's name; never null (empty when it has none).
  LPCWSTR GetName() const;
  void SetName(LPCWSTR name);

  bool GetVisible() const { return m_Visible; }
  void SetVisible(bool visible) { m_Visible = visible; }

 private:
  WCHAR* m_Name = nullptr;
  bool m_Visible = true;
};

}  // namespace dravik
