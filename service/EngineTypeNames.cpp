/*
 * Recognises engine sprites by searching an object's type-name hashes, so FindSprite casts a found
 * asset down only after that test has passed.
 */
#include "service/EngineTypeNames.h"

#include <algorithm>

#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/Node.h"
#include "host/dravik/SceneObject.h"

DWORD HashName(LPCWSTR name) {
  if (!name || !*name) return 0;
  DWORD hash = 5381;
  // For the single unit "A" (65) this gives 5381 * 33 + 65 = 177638.
  for (; *name; ++name) hash = hash * 33 + static_cast<DWORD>(*name);
  return hash & 0x7FFFFFFFu;
}

bool IsGLESSprite2D(const dravik::SceneObject* object) {
  if (!object) return false;
  static const DWORD hash = HashName(u"GLESSprite2D");
  const DWORD* begin = object->GetTypeHashes();
  const DWORD* end = begin + object->GetTypeHashCount();
  // The binary search relies on ascending order; end means every hash is smaller and must not be
  // read.
  const DWORD* found = std::lower_bound(begin, end, hash);
  return found != end && *found == hash;
}

dravik::GLESSprite2D* FindSprite(dravik::Node* node, LPCWSTR name) {
  dravik::Asset* asset = nullptr;
  if (!node->GetAssetScope()->FindAsset(name, &asset) || !IsGLESSprite2D(asset)) return nullptr;
  return static_cast<dravik::GLESSprite2D*>(asset);
}
