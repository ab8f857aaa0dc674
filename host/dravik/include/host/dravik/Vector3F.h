// dravik::Vector3F: three single-precision components, the engine's positions,
// sizes, scales, rotations (degrees about x, y and z) and scroll offsets.
#pragma once

namespace dravik {

struct Vector3F {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  bool operator==(const Vector3F&) const = default;
};

}  // namespace dravik
