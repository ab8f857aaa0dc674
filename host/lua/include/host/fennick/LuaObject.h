// Handles of Lua values held by native code (the host framework's LuaObject). Every
// value that gets a handle has one entry, found through the registry table
// "__fenn_LuaObjectTable"; all handles of a value share its entry and form a list
// anchored in it, so two handles name the same value exactly when their entries are
// one. The last handle to go releases the entry and with it the value's reference.
//
// Every operation lives in the host's library, which owns the entries' memory.
#pragma once

#include <lua.hpp>

struct LuaCallEnvironment;

namespace fennick {

struct LuaObjectLinks {
  LuaObjectLinks* previous = nullptr;
  LuaObjectLinks* next = nullptr;
};

class LuaObjectEntry {
 public:
  lua_State* state;    // null once released
  int reference;       // registry reference of the value; -1 once released
  int type;            // the value's Lua type; -1 once released
  LuaObjectLinks anchor;  // anchor.next: the first handle

  // Forgets the value: its row of "__fenn_LuaObjectTable" and its reference go.
  void Release();
};

class LuaObject : public LuaObjectLinks {
 public:
  // An empty handle.
  LuaObject() = default;
  // A handle of the value at `index` of `L`'s stack.
  LuaObject(lua_State* L, int index);
  LuaObject(const LuaObject& other);
  LuaObject& operator=(const LuaObject& other);
  ~LuaObject();

  // Names nothing any more.
  void Reset();
  bool IsEmpty() const { return entry == nullptr; }
  // The value's Lua type; LUA_TNONE for an empty handle, -1 once released.
  int Type() const { return entry ? entry->type : LUA_TNONE; }

  LuaObjectEntry* entry = nullptr;

 private:
  void Link(LuaObjectEntry* named);
  void Unlink();
};

// Pushes the handle's value on the environment's state (see the implementation for
// what a handle of another state or a released one pushes).
void PushLuaObject(LuaCallEnvironment* environment, const LuaObject& handle);
// Calls the function below the `arguments` topmost values, without results, in
// protected mode with the environment's message handler, then runs its after-call
// hook. The status of lua_pcall; after a failure the error value is where the
// function stood.
int CallLuaProtected(LuaCallEnvironment* environment, int arguments);

}  // namespace fennick
