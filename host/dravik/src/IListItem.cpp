/*
 * Constructs list items as nodes that also carry the type name ListItem.
 */
#include "host/dravik/IListItem.h"

namespace dravik {

IListItem::IListItem() = default;

IListItem::~IListItem() = default;

ListItem::ListItem(LPCWSTR name) : Node(name) { AddTypeName(u"ListItem"); }

ListItem::~ListItem() = default;

}  // namespace dravik
