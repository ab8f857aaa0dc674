// What the module's tables take from the wrapper units: the facade's and the layout's
// method and attribute arrays, their constructors and destructors, and the wrappers
// of the module functions. ZAVVistorelWrappers.cpp, AlbumPathLayoutWrappers.cpp and
// the module functions' units define them.
#pragma once

#include "binding_runtime/SwigRuntime.h"

// ZAVVistorel (ZAVVistorelWrappers.cpp).
extern SwigMethod g_ZAVVistorelMethods[];
extern SwigAttribute g_ZAVVistorelAttributes[];
int Script_new_ZAVVistorel(lua_State* L);
void Script_delete_ZAVVistorel(void* object);

// AlbumPathLayout (AlbumPathLayoutWrappers.cpp).
extern SwigMethod g_AlbumPathLayoutMethods[];
extern SwigAttribute g_AlbumPathLayoutAttributes[];
int Script_new_AlbumPathLayout(lua_State* L);
void Script_delete_AlbumPathLayout(void* object);

// The module functions, installed under these names.
int Script_ZAVVistorel_GetPlatform(lua_State* L);
int Script_ZAVVistorel_PhotoItemMultiSampling(lua_State* L);
int Script_ZAVVistorel_IsPanelHVGA(lua_State* L);
