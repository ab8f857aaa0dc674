// dravik::Component: a node with a movie clip of its own, which holds the
// component's assets.
#pragma once

#include "host/dravik/MovieClip.h"

namespace dravik {

class Component : public Node {
 public:
  explicit Component(LPCWSTR name = nullptr);
  ~Component() override;

  // The component's clip; never null, owned by the component.
  MovieClip* GetComponentClip() const { return m_Clip; }

 private:
  MovieClip* m_Clip;  // owned, not a child: the clip is no asset under the component
};

}  // namespace dravik
