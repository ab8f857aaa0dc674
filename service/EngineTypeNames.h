// The UI engine's type names as the service reads them: the name hash the engine
// keeps in every scene object's ascending array of type-name hashes, the test for a
// "GLESSprite2D" sprite made on it, and the look-up of a named sprite under a node.
#pragma once

#include "platform/types.h"

namespace dravik {
class GLESSprite2D;
class Node;
class SceneObject;
}  // namespace dravik

// 0 for a null or empty name; else h = 5381, h = h * 33 + c for each UTF-16 unit c
// (modulo 2^32), and the result with its top bit cleared.
DWORD HashName(LPCWSTR name);

// True when `object` lists the hash of "GLESSprite2D" among its type names.
bool IsGLESSprite2D(const dravik::SceneObject* object);

// The asset of that name under `node` when it is a sprite, else null; the node's
// asset scope is asked afresh.
dravik::GLESSprite2D* FindSprite(dravik::Node* node, LPCWSTR name);
