// Engine values at the script edge: vectors as three numbers, floats and 16.16
// values as script numbers, and scene objects pushed as their own most specific
// script type.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "host/dravik/Vector3F.h"

namespace dravik {
class Asset;
}  // namespace dravik

namespace engine_script {

// The script number at `index` as a float (through its 16.16 value).
float ReadFloat(lua_State* L, int index);
// Three numbers from `index` on.
dravik::Vector3F ReadVector(lua_State* L, int index);
// Pushes x, y and z; returns 3.
int PushVector(lua_State* L, const dravik::Vector3F& vector);
// A 16.16 value as the script number it stands for, and back.
std::int32_t ReadFixed(lua_State* L, int index);
void PushFixed(lua_State* L, std::int32_t fixed);
// An asset as an object of its own kind (sprite, list item, component, clip, node,
// or plain asset), not owned by the script and living as long as the object at
// `ownerIndex`, which holds it; null pushes nil.
void PushAsset(lua_State* L, int ownerIndex, dravik::Asset* asset);
// Gives the object at `index` up: the script state no longer destroys it.
void Disown(lua_State* L, int index);
// Pushes whether the object at `ownerIndex` took the object at `index`; one that was
// taken is given up by the script state and lives as long as its new owner.
// Returns 1.
int PushTaken(lua_State* L, int ownerIndex, int index, bool taken);

}  // namespace engine_script
