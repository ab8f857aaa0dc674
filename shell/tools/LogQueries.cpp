#include "LogQueries.h"

#include <climits>
#include <string>

#include "DebugOutputWatch.h"
#include "ScriptArguments.h"

namespace shell {
namespace {

// A line number; negatives and NaN read 0 (every kept line), large values the most.
unsigned long long MarkArgument(lua_State* L, int index) {
  return BoundedInteger<unsigned long long>(lua_tonumber(L, index), 0, ULLONG_MAX, 0);
}

int LogToFile(lua_State* L) {
  lua_pushboolean(L, DebugOutputWatch::Instance().LogToFile(StringArgument(L, 1)));
  return 1;
}

int LogMark(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(DebugOutputWatch::Instance().Mark()));
  return 1;
}

// log_count(mark, text): lines printed since the mark that hold the text.
int LogCount(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(
                        DebugOutputWatch::Instance().Count(MarkArgument(L, 1), StringArgument(L, 2))));
  return 1;
}

// log_find(mark, text): the first line since the mark that holds the text and its
// number (a mark for the lines after it), or nil.
int LogFind(lua_State* L) {
  std::string first;
  unsigned long long number = 0;
  if (!DebugOutputWatch::Instance().Find(MarkArgument(L, 1), StringArgument(L, 2), &first, &number)) return 0;
  lua_pushlstring(L, first.data(), first.size());
  lua_pushnumber(L, static_cast<lua_Number>(number));
  return 2;
}

}  // namespace

void AddLogQueries(lua_State* L) {
  DebugOutputWatch::Instance();  // watching from the start
  static const luaL_Reg kQueries[] = {
      {"log_to_file", LogToFile}, {"log_mark", LogMark}, {"log_count", LogCount}, {"log_find", LogFind},
      {nullptr, nullptr},
  };
  luaL_register(L, nullptr, kQueries);
}

}  // namespace shell
