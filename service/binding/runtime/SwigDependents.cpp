#include "binding_runtime/SwigDependents.h"

namespace {

// Stack slots that one owner's release takes: the record table, the owner's
// dependents, and a key and value of the walk.
constexpr int kReleaseSlots = 4;

// Pushes the state's record table, made when missing and `create`; otherwise nil.
void PushRecords(lua_State* L, bool create) {
  lua_pushstring(L, kSwigDependentsKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1) || !create) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, kSwigDependentsKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes a new empty table whose keys are weak.
void PushWeakKeyedTable(lua_State* L) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, "__mode");
  lua_pushstring(L, "k");
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
}

int Absolute(lua_State* L, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

void SetTrue(lua_State* L, int table) {
  lua_pushboolean(L, 1);
  lua_rawset(L, table);
}

}  // namespace

void SwigRecordDependent(lua_State* L, int ownerIndex, int dependentIndex) {
  ownerIndex = Absolute(L, ownerIndex);
  dependentIndex = Absolute(L, dependentIndex);
  SwigUserdata* owner = SwigObjectAt(L, ownerIndex);
  SwigUserdata* dependent = SwigObjectAt(L, dependentIndex);
  if (!owner || !owner->pointer || !dependent || !dependent->pointer) return;
  PushRecords(L, true);
  lua_pushlightuserdata(L, owner->pointer);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    PushWeakKeyedTable(L);
    lua_pushlightuserdata(L, owner->pointer);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushvalue(L, dependentIndex);
  SetTrue(L, -3);
  lua_pushlightuserdata(L, dependent->pointer);
  SetTrue(L, -3);
  lua_pop(L, 2);
}

void SwigNewDependentObj(lua_State* L, int ownerIndex, void* pointer, SwigTypeInfo* type) {
  ownerIndex = Absolute(L, ownerIndex);
  SwigNewPointerObj(L, pointer, type, 0);
  SwigRecordDependent(L, ownerIndex, -1);
}

void SwigReleaseDependents(lua_State* L, void* owner) {
  // Only a scene nested thousands deep runs out of stack; its deepest objects are
  // then left as they are.
  if (!owner || !lua_checkstack(L, kReleaseSlots)) return;
  PushRecords(L, false);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushlightuserdata(L, owner);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 2);
    return;
  }
  // Forgotten before the walk: the owner's address may come back for a new object,
  // which must not inherit them.
  lua_pushlightuserdata(L, owner);
  lua_pushnil(L);
  lua_rawset(L, -4);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
      SwigReleaseDependents(L, lua_touserdata(L, -1));
    } else if (SwigUserdata* dependent = SwigObjectAt(L, -1)) {
      dependent->pointer = nullptr;
    }
  }
  lua_pop(L, 2);
}
