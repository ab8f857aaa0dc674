// What the module's tables take from the wrapper units: the facade's and the layout's
// method and attribute arrays, their constructors and destructors, and the wrappers
// of the module functions. ZAVVistorelWrappers.cpp, AlbumPathLayoutWrappers.cpp and
// the module functions' units define them.
//
// A function declared VISTOREL_WRAPPER_PENDING has no definition in every build yet:
// until one is linked in, its address is null, the opener leaves the global out and
// collection destroys nothing.
#pragma once

#include "service/binding/SwigRuntime.h"

#define VISTOREL_WRAPPER_PENDING __attribute__((weak))

// ZAVVistorel (ZAVVistorelWrappers.cpp).
extern SwigMethod g_ZAVVistorelMethods[];
extern SwigAttribute g_ZAVVistorelAttributes[];
VISTOREL_WRAPPER_PENDING int Script_new_ZAVVistorel(lua_State* L);
VISTOREL_WRAPPER_PENDING void Script_delete_ZAVVistorel(void* object);

// AlbumPathLayout (AlbumPathLayoutWrappers.cpp).
extern SwigMethod g_AlbumPathLayoutMethods[];
extern SwigAttribute g_AlbumPathLayoutAttributes[];
int Script_new_AlbumPathLayout(lua_State* L);
void Script_delete_AlbumPathLayout(void* object);

// The module functions, installed under these names.
VISTOREL_WRAPPER_PENDING int Script_ZAVVistorel_GetPlatform(lua_State* L);
int Script_ZAVVistorel_PhotoItemMultiSampling(lua_State* L);
VISTOREL_WRAPPER_PENDING int Script_ZAVVistorel_IsPanelHVGA(lua_State* L);
