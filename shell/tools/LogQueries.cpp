#include "LogQueries.h"

#include <climits>
#include <string>
#include <vector>

#include "DebugOutputWatch.h"
#include "ScriptArguments.h"
#include "WriteResult.h"

namespace shell {
namespace {

// A line number; negatives and NaN read 0 (every kept line), large values the most.
unsigned long long MarkArgument(lua_State* L, int index) {
  return BoundedInteger<unsigned long long>(lua_tonumber(L, index), 0, ULLONG_MAX, 0);
}

int LogToFile(lua_State* L) {
  int error = 0;
  const bool made = DebugOutputWatch::Instance().LogToFile(StringArgument(L, 1), &error);
  return PushWriteResult(L, made, error);
}

int LogMark(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(DebugOutputWatch::Instance().Mark()));
  return 1;
}

// log_lines(mark, text...): the lines since the mark that hold any of the texts, in
// order, as a list.
int LogLines(lua_State* L) {
  std::vector<std::string> texts;
  for (int i = 2; i <= lua_gettop(L); ++i) texts.push_back(StringArgument(L, i));
  const std::vector<std::string> lines = DebugOutputWatch::Instance().Lines(MarkArgument(L, 1), texts);
  lua_createtable(L, static_cast<int>(lines.size()), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lua_pushlstring(L, lines[i].data(), lines[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

}  // namespace

void AddLogQueries(lua_State* L) {
  DebugOutputWatch::Instance();  // watching from the start
  static const luaL_Reg kQueries[] = {
      {"log_to_file", LogToFile}, {"log_mark", LogMark}, {"log_lines", LogLines}, {nullptr, nullptr},
  };
  luaL_register(L, nullptr, kQueries);
}

}  // namespace shell
