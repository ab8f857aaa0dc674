// The host module's types, in mangled-name order, and the class records of the
// types it binds with a class.
#pragma once

#include <cstddef>

#include "service/binding/SwigRuntime.h"

enum HostTypeIndex : std::size_t {
  kHostComponent,
  kHostILayout,
  kHostIListItem,
  kHostIListLayout,
  kHostISequentialListLayout,
  kHostImage,
  kHostNode,
  kHostPathLayout,
  kHostTileLayout,
  kHostILuaEvent,
  kHostTypeCount,
};

// The module's types array, filled when the module is first opened.
extern SwigTypeInfo* g_HostTypes[kHostTypeCount + 1];

// The record a state's objects of the type carry, once the module is open.
SwigTypeInfo* HostType(HostTypeIndex index);

// Class records (the engine's in DravikWrappers.cpp, the event's in
// LuaEventWrappers.cpp). The other engine types get theirs beside the image's.
extern SwigClass g_HostImageClass;
extern SwigClass g_HostLuaEventClass;
