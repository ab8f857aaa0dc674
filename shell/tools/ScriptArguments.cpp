/*
 * Copies a string argument by length, keeping embedded zeros; the type test stops lua_tolstring
 * converting numbers in place.
 */
#include "ScriptArguments.h"

namespace shell {

std::string StringArgument(lua_State* L, int index) {
  std::size_t length = 0;
  const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
  return text ? std::string(text, length) : std::string();
}

}  // namespace shell
