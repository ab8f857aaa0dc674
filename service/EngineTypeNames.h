// The UI engine's type names as the service reads them: the name hash the engine
// keeps in every scene object's ascending array of type-name hashes, and the test
// for a "GLESSprite2D" sprite made on it.
#pragma once

#include "platform/types.h"

namespace dravik {
class SceneObject;
}  // namespace dravik

// 0 for a null or empty name; else h = 5381, h = h * 33 + c for each UTF-16 unit c
// (modulo 2^32), and the result with its top bit cleared.
DWORD HashName(LPCWSTR name);

// True when `object` lists the hash of "GLESSprite2D" among its type names.
bool IsGLESSprite2D(const dravik::SceneObject* object);
