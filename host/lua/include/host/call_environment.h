// The host Lua library's per-state call environment: the state in which the host's
// callbacks push and call, the message handler of their protected calls, and a hook
// run after each such call.
#pragma once

#include <lua.hpp>

struct LuaCallEnvironment {
  lua_State* state;
  lua_CFunction errorHandler;      // null: protected calls run without one
  void (*afterCall)(void* argument);  // null: nothing runs after a call
  void* hookArgument;
};

// The environment of a live state, never null. A state that was given none gets the
// host's default at the first request: the state itself, the traceback handler and
// no hook.
extern "C" LuaCallEnvironment* lua_getawesomedata(lua_State* L);

namespace parvel {

// Gives the state (the main state of a script) its environment, replacing the one
// it has. Call on the main state before scripts run, so that callbacks of values
// made on other threads of the state run on the main one.
void SetCallEnvironment(lua_State* L, lua_CFunction errorHandler, void (*afterCall)(void*), void* hookArgument);

// The host's message handler: the error message followed by a traceback of the
// failed call.
int TracebackErrorHandler(lua_State* L);

}  // namespace parvel
