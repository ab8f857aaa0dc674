/*
 * Gathers one hash per type name as the constructors of a class chain run, base first, and keeps
 * the table in ascending order.
 */
#include "host/dravik/SceneObject.h"

#include <new>

#include "host/dravik/TypeHash.h"

namespace dravik {

SceneObject::SceneObject() { AddTypeName(u"SceneObject"); }

SceneObject::~SceneObject() = default;

void* SceneObject::operator new(std::size_t size) { return ::operator new(size); }

void SceneObject::operator delete(void* block) { ::operator delete(block); }

void SceneObject::AddTypeName(LPCWSTR name) {
  const DWORD hash = HashTypeName(name);
  // A full table drops further names silently.
  if (m_TypeHashCount == kMaxTypeNames) return;
  DWORD at = m_TypeHashCount;
  // Shifts larger hashes up to open a gap: adding 5 to 3, 9 moves 9 and gives 3, 5, 9.
  while (at > 0 && m_TypeHashes[at - 1] > hash) {
    m_TypeHashes[at] = m_TypeHashes[at - 1];
    --at;
  }
  m_TypeHashes[at] = hash;
  ++m_TypeHashCount;
}

}  // namespace dravik
