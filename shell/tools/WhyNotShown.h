// Why the album could not show a file: the imaging kit's answer for it, asked afresh,
// with no log line read.
#pragma once

#include <lua.hpp>

#include <string>

#include "caps/caps_types.h"

namespace shell {

// The kit's result for the file at a device path: CERR_FILE_NOT_FOUND when the path
// does not resolve to a file, CERR_IO_ERROR when it cannot be read,
// CERR_UNSUPPORTED_IMAGE for a name or bytes of no format the kit reads; else what a
// session on the file and a small render of it give (CERR_EMPTY_FILE for a file
// without a byte, CERR_OK when the kit reads it).
CapsResult WhyNotShown(const std::u16string& devicePath);

// Adds to the table on top of the stack:
//   why_not_shown(device_path)  the kit's result name for the file and what it means
//                               ("CERR_CORRUPT_DATA", "damaged data"); nil when the
//                               kit reads the file
void AddWhyNotShown(lua_State* L);

}  // namespace shell
