/*
 * Pairs a node with a MovieClip that it creates and deletes itself.
 */
#include "host/dravik/Component.h"

namespace dravik {

Component::Component(LPCWSTR name) : Node(name), m_Clip(new MovieClip) {
  AddTypeName(u"Component");
  // Marked as owned, the clip is refused by Node::AddChild, so no child list can delete it a
  // second time.
  m_Clip->m_Owned = true;
  m_Clip->m_Parent = this;
}

Component::~Component() { delete m_Clip; }

}  // namespace dravik
