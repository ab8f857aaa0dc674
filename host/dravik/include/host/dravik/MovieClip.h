// dravik::MovieClip: a node whose assets make up one animated part of a component.
#pragma once

#include "host/dravik/Node.h"

namespace dravik {

class MovieClip : public Node {
 public:
  explicit MovieClip(LPCWSTR name = nullptr);
  ~MovieClip() override;
};

}  // namespace dravik
