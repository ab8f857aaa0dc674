// The host's protected call through a state's call environment: the message handler
// it inserts below the function is gone again afterwards, so the stack holds exactly
// what was below the function, plus the error value after a failure.
#include <gtest/gtest.h>

#include <string>

#include "binding/script_state.h"
#include "host/call_environment.h"
#include "host/fennick/LuaObject.h"

namespace {

int g_HandlerCalls = 0;
int MarkingHandler(lua_State* L) {
  ++g_HandlerCalls;
  lua_pushfstring(L, "handled: %s", lua_tostring(L, 1));
  return 1;
}

int g_HookCalls = 0;
void CountHook(void*) { ++g_HookCalls; }

struct CallCase {
  const char* function;  // a chunk that returns the function to call
  int arguments;
  bool fails;
  bool withHandler;
  const char* error;  // the error value left where the function stood
};

TEST(ProtectedCallTest, TheStackKeepsWhatWasBelowTheFunctionAndTheErrorValueOnly) {
  const CallCase cases[] = {
      {"return function(...) seen = select('#', ...) end", 0, false, true, nullptr},
      {"return function(...) seen = select('#', ...) end", 2, false, true, nullptr},
      {"return function(...) seen = select('#', ...) end", 2, false, false, nullptr},
      {"return function() error('broken', 0) end", 0, true, true, "handled: broken"},
      {"return function(a, b) error(a .. b, 0) end", 2, true, true, "handled: xy"},
      {"return function(a, b) error(a .. b, 0) end", 2, true, false, "xy"},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.function << " with " << c.arguments << " arguments"
                                    << (c.withHandler ? ", a handler" : ""));
    ScriptState state;
    lua_State* L = state.L;
    parvel::SetCallEnvironment(L, c.withHandler ? MarkingHandler : nullptr, CountHook, nullptr);
    g_HandlerCalls = g_HookCalls = 0;
    lua_pushstring(L, "below");
    ASSERT_EQ(luaL_dostring(L, c.function), 0);
    lua_pushstring(L, "x");
    lua_pushstring(L, "y");
    lua_settop(L, 2 + c.arguments);

    const int status = fennick::CallLuaProtected(lua_getawesomedata(L), c.arguments);

    EXPECT_EQ(status != 0, c.fails);
    EXPECT_EQ(g_HandlerCalls, c.fails && c.withHandler ? 1 : 0);
    EXPECT_EQ(g_HookCalls, 1);
    ASSERT_EQ(lua_gettop(L), c.fails ? 2 : 1);
    EXPECT_STREQ(lua_tostring(L, 1), "below");
    if (c.fails) {
      EXPECT_STREQ(lua_tostring(L, 2), c.error);
    } else {
      lua_getglobal(L, "seen");
      EXPECT_EQ(lua_tonumber(L, -1), c.arguments);
    }
  }
}

}  // namespace
