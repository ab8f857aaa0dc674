// What the album scripts ask of the shell beyond the dispatcher loop: a clock, a
// watch on the debug output, the contact sheet, the hold on the root, why a file is
// not shown, and the scanner's photo folder with its count of photos and videos.
#pragma once

#include <lua.hpp>

// Adds now_ms, log_to_file, log_mark, log_lines, contact_sheet,
// hold_root, why_not_shown, scanner_folder and media_count to the `shell` table on top
// of the stack.
void AddAlbumTools(lua_State* L);
