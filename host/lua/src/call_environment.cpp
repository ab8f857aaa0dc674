// The per-state call environment, kept as a userdata in the state's registry.
#include "host/call_environment.h"

namespace {

// The registry key of the environment: the address of this variable.
char g_EnvironmentKey;

LuaCallEnvironment* Find(lua_State* L) {
  lua_pushlightuserdata(L, &g_EnvironmentKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* environment = static_cast<LuaCallEnvironment*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return environment;
}

LuaCallEnvironment* Create(lua_State* L) {
  lua_pushlightuserdata(L, &g_EnvironmentKey);
  auto* environment = static_cast<LuaCallEnvironment*>(lua_newuserdata(L, sizeof(LuaCallEnvironment)));
  *environment = LuaCallEnvironment{L, parvel::TracebackErrorHandler, nullptr, nullptr};
  // A metatable of its own, so that the script binding, whose objects of types without
  // a class are the only userdata without one, never reads it as one of them (the
  // debug library hands the registry's values to scripts).
  lua_newtable(L);
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return environment;
}

}  // namespace

extern "C" LuaCallEnvironment* lua_getawesomedata(lua_State* L) {
  if (LuaCallEnvironment* environment = Find(L)) return environment;
  return Create(L);
}

namespace parvel {

void SetCallEnvironment(lua_State* L, lua_CFunction errorHandler, void (*afterCall)(void*), void* hookArgument) {
  *lua_getawesomedata(L) = LuaCallEnvironment{L, errorHandler, afterCall, hookArgument};
}

int TracebackErrorHandler(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (!message) {
    if (lua_isnoneornil(L, 1))
      message = "nil";
    else
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "traceback");
    if (lua_isfunction(L, -1)) {
      lua_pushstring(L, message);
      lua_pushinteger(L, 2);
      lua_call(L, 2, 1);
      return 1;
    }
  }
  // Without the debug library: the message and the stack level count.
  lua_pushstring(L, message);
  return 1;
}

}  // namespace parvel
