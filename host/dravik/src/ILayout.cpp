/*
 * Gives the three layout interfaces destructors with no work of their own.
 */
#include "host/dravik/ILayout.h"

namespace dravik {

ILayout::~ILayout() = default;

IListLayout::~IListLayout() = default;

ISequentialListLayout::~ISequentialListLayout() = default;

}  // namespace dravik
