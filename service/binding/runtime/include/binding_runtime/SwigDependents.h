// Objects that live inside other objects. A script may hold an object that it does
// not own and that lives only as long as another object: a member that the other
// object hands out (a facade's picture or event), or what the other object took over
// (a node's child, a list's item). The wrapper that pushes or hands over such an
// object records it as a dependent of that owner. When the owner is destroyed, every
// object recorded under it, and in turn every object recorded under those, is marked
// dead: its userdata's pointer is cleared, so that it no longer converts and a script
// that kept it gets "Invalid argument %d" instead of reaching freed memory.
//
// The records live in the registry table "swig_dependents", shared by every binding
// module of a state. Its keys are the owners' pointers, as their userdata hold them,
// as light userdata; each value is a table with weak keys that holds, for each
// dependent, its userdata (to be marked dead) and its pointer as a light userdata
// (whose own dependents go with it, even once every userdata of it is collected). A
// record keeps neither its owner nor its dependent alive.
#pragma once

#include "binding_runtime/SwigRuntime.h"

inline constexpr const char* kSwigDependentsKey = "swig_dependents";

// Records the object at `dependentIndex`, which the script state does not own, as
// living inside the object at `ownerIndex`. Nothing is recorded when either value is
// not a live object.
void SwigRecordDependent(lua_State* L, int ownerIndex, int dependentIndex);

// Pushes the script value of `pointer`, not owned by the script, and records it as
// living inside the object at `ownerIndex`. A null pointer pushes nil.
void SwigNewDependentObj(lua_State* L, int ownerIndex, void* pointer, SwigTypeInfo* type);

// Marks dead every object recorded under `owner`, and theirs in turn, and forgets
// those records. Runs while the owner is destroyed, also from the collector.
void SwigReleaseDependents(lua_State* L, void* owner);
