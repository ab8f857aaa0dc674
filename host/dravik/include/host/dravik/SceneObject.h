// dravik::SceneObject: the root of every scene object. Each keeps an ascending array
// of the hashes of its type names (HashTypeName of "SceneObject", "Asset", "Node",
// ...), so that a caller tells a kind of object by searching the array.
//
// Scene objects are allocated and freed by the engine's library (the class's own
// operator new and delete), whichever module writes the new or the delete.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace dravik {

class SceneObject {
 public:
  static constexpr DWORD kMaxTypeNames = 8;

  virtual ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  static void* operator new(std::size_t size);
  static void operator delete(void* block);

  // The type-name hashes, ascending (unsigned); `GetTypeHashCount` entries.
  const DWORD* GetTypeHashes() const { return m_TypeHashes; }
  DWORD GetTypeHashCount() const { return m_TypeHashCount; }

 protected:
  SceneObject();
  // Adds the hash of one more type name, keeping the array ascending.
  void AddTypeName(LPCWSTR name);

 private:
  DWORD m_TypeHashes[kMaxTypeNames] = {};
  DWORD m_TypeHashCount = 0;
};

}  // namespace dravik
