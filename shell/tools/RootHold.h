// One album run per root at a time: the run holds its root from its start to its end.
#pragma once

#include <lua.hpp>

namespace shell {

// Adds to the table on top of the stack:
//   hold_root()  takes the root (VISTOREL_ROOT) for this process until it ends; true,
//                or nil and a message naming the root when another process holds it
//                or it cannot be taken
void AddRootHold(lua_State* L);

}  // namespace shell
