// The album scripts' view of the debug output: a log file of every line, and
// questions about the lines printed since a mark.
#pragma once

#include <lua.hpp>

namespace shell {

// Starts the watch on the debug output and adds to the table on top of the stack:
//   log_to_file(path)      every later line also goes to the file; true when made,
//                          else false and why
//   log_mark()             a mark for the lines printed from now on
//   log_lines(mark, text...)  the lines printed since the mark that hold any of the
//                          texts, in order, as a list
void AddLogQueries(lua_State* L);

}  // namespace shell
