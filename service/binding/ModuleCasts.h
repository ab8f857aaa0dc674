// The converters of the module's casts.
#pragma once

// Returns its argument: the layout interfaces stand first in each layout class
// (PathLayout over TileLayout over IListLayout over ILayout), so they share its address.
void* SwigCastIdentity(void* pointer);
// A dravik::IListItem pointer as a pointer to its dravik::Node base, a virtual base
// whose place the object's own table gives (null stays null).
void* SwigCastIListItemToNode(void* pointer);
