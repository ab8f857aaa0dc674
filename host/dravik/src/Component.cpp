#include "host/dravik/Component.h"

namespace dravik {

Component::Component(LPCWSTR name) : Node(name), m_Clip(new MovieClip) { AddTypeName(u"Component"); }

Component::~Component() { delete m_Clip; }

}  // namespace dravik
