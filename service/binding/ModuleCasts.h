// The converters of the module's casts.
#pragma once

// Returns its argument: the layout interfaces and their implementations share one
// address.
void* SwigCastIdentity(void* pointer);
// A dravik::IListItem pointer as a pointer to its dravik::Node base (null stays null).
__attribute__((weak)) void* SwigCastIListItemToNode(void* pointer);
