// The contact sheet as the album scripts make it: shell.contact_sheet(columns, box)
// and the sheet's methods add, set_aspect, count and write.
#pragma once

#include <lua.hpp>

namespace shell {

// Adds contact_sheet to the table on top of the stack.
void AddContactSheetFunction(lua_State* L);

}  // namespace shell
