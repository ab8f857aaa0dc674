/*
 * Constructs a node that also carries the type name MovieClip.
 */
#include "host/dravik/MovieClip.h"

namespace dravik {

MovieClip::MovieClip(LPCWSTR name) : Node(name) { AddTypeName(u"MovieClip"); }

MovieClip::~MovieClip() = default;

}  // namespace dravik
