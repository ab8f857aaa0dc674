// A real Lua state for the binding tests, with the standard libraries, and a runner
// of script text that reports the error message of a failed chunk.
#pragma once

#include <lua.hpp>

#include <string>

class ScriptState {
 public:
  ScriptState() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~ScriptState() {
    if (L) lua_close(L);
  }
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;

  // Runs `code`; "" on success, else the error value as text ("nil" for a nil error).
  std::string Run(const char* code) {
    if (luaL_loadstring(L, code) != 0) return Pop();
    if (lua_pcall(L, 0, 0, 0) != 0) return Pop();
    return "";
  }

  // Calls `function` in protected mode with nothing; "" on success, else the error.
  std::string Call(lua_CFunction function) {
    lua_pushcfunction(L, function);
    if (lua_pcall(L, 0, 0, 0) != 0) return Pop();
    return "";
  }

  void Close() {
    lua_close(L);
    L = nullptr;
  }

  lua_State* L;

 private:
  std::string Pop() {
    std::string message = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)");
    lua_pop(L, 1);
    return message;
  }
};
