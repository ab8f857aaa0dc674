/*
 * Keeps an asset's name as a heap copy of the caller's string; a null or empty name is held as
 * null and read back as "".
 */
#include "host/dravik/Asset.h"

#include "platform/wide.h"

namespace dravik {

Asset::Asset(LPCWSTR name) {
  AddTypeName(u"Asset");
  SetName(name);
}

Asset::~Asset() { delete[] m_Name; }

Node* Asset::AsNode() { return nullptr; }

LPCWSTR Asset::GetName() const { return m_Name ? m_Name : u""; }

void Asset::SetName(LPCWSTR name) {
  WCHAR* copy = nullptr;
  if (name && *name) {
    const std::size_t length = wcslen(name);
    copy = new WCHAR[length + 1];
    wcscpy(copy, name);
  }
  // Freed only after the copy is made, so a name that points into the old buffer still works.
  delete[] m_Name;
  m_Name = copy;
}

}  // namespace dravik
