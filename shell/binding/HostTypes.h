// The host module's types, in mangled-name order, and the class records of the
// types it binds with a class.
#pragma once

#include <cstddef>

#include "binding_runtime/SwigRuntime.h"

enum HostTypeIndex : std::size_t {
  kHostAsset,
  kHostComponent,
  kHostGLESSprite2D,
  kHostILayout,
  kHostIListItem,
  kHostIListLayout,
  kHostISequentialListLayout,
  kHostImage,
  kHostItemList,
  kHostListItem,
  kHostMovieClip,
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

// A class record's destructor: deletes a script-owned object as its own type.
template <class T>
void DeleteHostObject(void* object) {
  delete static_cast<T*>(object);
}

// Class records: the image's in DravikWrappers.cpp, the scene's in SceneWrappers.cpp,
// the layouts' and the item list's in LayoutWrappers.cpp, the event's in
// LuaEventWrappers.cpp.
extern SwigClass g_HostImageClass;
extern SwigClass g_HostAssetClass;
extern SwigClass g_HostNodeClass;
extern SwigClass g_HostComponentClass;
extern SwigClass g_HostMovieClipClass;
extern SwigClass g_HostListItemClass;
extern SwigClass g_HostGLESSprite2DClass;
extern SwigClass g_HostTileLayoutClass;
extern SwigClass g_HostPathLayoutClass;
extern SwigClass g_HostItemListClass;
extern SwigClass g_HostLuaEventClass;
