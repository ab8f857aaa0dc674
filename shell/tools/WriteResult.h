// What the shell's functions that write a file give their script.
#pragma once

#include <lua.hpp>

namespace shell {

// Pushes true when the file was written; otherwise false and why, the text of the
// errno `error` (nothing more when `error` is 0: no reason is known). Returns the
// number of results.
int PushWriteResult(lua_State* L, bool written, int error);

}  // namespace shell
