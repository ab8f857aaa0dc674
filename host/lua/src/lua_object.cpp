// Lua value handles and their entries, shared through "__fenn_LuaObjectTable".
#include "host/fennick/LuaObject.h"

#include <new>

#include "host/call_environment.h"

namespace fennick {

namespace {

constexpr const char* kTableName = "__fenn_LuaObjectTable";

// Pushes the registry table of entries, creating it when missing.
void PushEntryTable(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTableName);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kTableName);
}

// nil and NaN cannot be table keys: their handles get entries of their own.
bool Shareable(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type == LUA_TNIL) return false;
  if (type == LUA_TNUMBER) {
    const lua_Number n = lua_tonumber(L, index);
    return n == n;
  }
  return true;
}

}  // namespace

void LuaObjectEntry::Release() {
  if (!state) return;
  lua_State* L = state;
  const int ref = reference;
  state = nullptr;
  reference = -1;
  type = -1;
  if (ref == LUA_REFNIL || ref == LUA_NOREF) return;
  lua_getfield(L, LUA_REGISTRYINDEX, kTableName);
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (!lua_isnil(L, -1)) {
      lua_pushnil(L);
      lua_rawset(L, -3);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

LuaObject::LuaObject(lua_State* L, int index) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (lua_type(L, index) == LUA_TNONE) return;
  // Values of every thread of a state are called back on its main state.
  lua_State* main = lua_getawesomedata(L)->state;
  LuaObjectEntry* found = nullptr;
  const bool shareable = Shareable(L, index);
  if (shareable) {
    PushEntryTable(L);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    found = static_cast<LuaObjectEntry*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
  }
  if (!found) {
    found = new LuaObjectEntry{main, LUA_REFNIL, lua_type(L, index), {}};
    if (shareable) {
      lua_pushvalue(L, index);
      found->reference = luaL_ref(L, LUA_REGISTRYINDEX);
      PushEntryTable(L);
      lua_pushvalue(L, index);
      lua_pushlightuserdata(L, found);
      lua_rawset(L, -3);
      lua_pop(L, 1);
    }
  }
  Link(found);
}

LuaObject::LuaObject(const LuaObject& other) : LuaObjectLinks() { *this = other; }

LuaObject& LuaObject::operator=(const LuaObject& other) {
  if (this == &other) return *this;
  LuaObjectEntry* named = other.entry;
  if (named == entry) return *this;
  Unlink();
  Link(named);
  return *this;
}

void LuaObject::Link(LuaObjectEntry* named) {
  entry = named;
  if (!entry) return;
  // Append at the end of the entry's list.
  LuaObjectLinks* last = &entry->anchor;
  while (last->next) last = last->next;
  last->next = this;
  previous = last;
  next = nullptr;
}

LuaObject::~LuaObject() { Unlink(); }

void LuaObject::Reset() { Unlink(); }

void LuaObject::Unlink() {
  if (!entry) return;
  LuaObjectEntry* owner = entry;
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  previous = nullptr;
  next = nullptr;
  entry = nullptr;
  if (!owner->anchor.next) {
    owner->Release();
    delete owner;
  }
}

void PushLuaObject(LuaCallEnvironment* environment, const LuaObject& handle) {
  lua_State* L = environment->state;
  const bool ownState = handle.entry ? handle.entry->state == L : L == nullptr;
  if (ownState) {
    // A released entry (and an empty handle without a state) pushes nothing.
    if (!handle.entry || !handle.entry->state) return;
    if (handle.entry->type == LUA_TNIL)
      lua_pushnil(L);
    else
      lua_rawgeti(L, LUA_REGISTRYINDEX, handle.entry->reference);
    return;
  }
  // A value of another state, or an empty handle.
  if (L) lua_pushnil(L);
}

int CallLuaProtected(LuaCallEnvironment* environment, int arguments) {
  lua_State* L = environment->state;
  int handlerIndex = 0;
  if (environment->errorHandler) {
    handlerIndex = lua_gettop(L) - arguments;
    lua_pushcfunction(L, environment->errorHandler);
    lua_insert(L, handlerIndex);
  }
  const int status = lua_pcall(L, arguments, 0, handlerIndex);
  if (handlerIndex) lua_remove(L, handlerIndex);
  if (environment->afterCall) environment->afterCall(environment->hookArgument);
  return status;
}

}  // namespace fennick
