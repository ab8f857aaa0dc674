// Arguments of the shell's own script functions, read as plain Lua values.
#pragma once

#include <lua.hpp>

#include <string>

namespace shell {

// The string at `index`, its bytes as they stand; the empty string for any other value.
std::string StringArgument(lua_State* L, int index);

}  // namespace shell
