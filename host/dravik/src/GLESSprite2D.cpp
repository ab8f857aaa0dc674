/*
 * Stores sprite property values and logs each change in call order. The setters and AnnouncedFixed
 * all append through Record, and the entries are read back by index. The log grows until
 * ClearRecords empties it.
 */
#include "host/dravik/GLESSprite2D.h"

#include <vector>

namespace dravik {

struct GLESSprite2D::Records {
  std::vector<SpritePropertyRecord> entries;
};

void AnnouncedFixed::Write(LONG value) {
  m_Value = value;
  m_Owner->Record(m_Property, SpriteEvent::Written, value);
}

// Changes only the announced value; m_Value keeps what Write last stored, so the two can differ.
void AnnouncedFixed::NotifyChanged(LONG value) {
  m_Announced = value;
  m_Owner->Record(m_Property, SpriteEvent::Announced, value);
}

GLESSprite2D::GLESSprite2D(LPCWSTR name) : Asset(name), m_Records(new Records) { AddTypeName(u"GLESSprite2D"); }

GLESSprite2D::~GLESSprite2D() { delete m_Records; }

void GLESSprite2D::SetAlpha(LONG percentFixed) {
  m_Alpha = percentFixed;
  Record(SpriteProperty::Alpha, SpriteEvent::Set, percentFixed);
}

void GLESSprite2D::SetMultiSampling(bool on) {
  m_MultiSampling = on;
  Record(SpriteProperty::MultiSampling, SpriteEvent::Set, on ? 1 : 0);
}

DWORD GLESSprite2D::GetRecordCount() const { return static_cast<DWORD>(m_Records->entries.size()); }

SpritePropertyRecord GLESSprite2D::GetRecord(DWORD index) const {
  // An index past the end yields the same record as SetAlpha(0) would, so compare with
  // GetRecordCount to tell them apart.
  if (index >= m_Records->entries.size()) return {SpriteProperty::Alpha, SpriteEvent::Set, 0};
  return m_Records->entries[index];
}

void GLESSprite2D::ClearRecords() { m_Records->entries.clear(); }

void GLESSprite2D::Record(SpriteProperty property, SpriteEvent event, LONG value) {
  m_Records->entries.push_back({property, event, value});
}

}  // namespace dravik
