// The names of the executable that the log shows, taken from its module file name.
#pragma once

#include "platform/types.h"

constexpr int EXE_TITLE_LENGTH = 8;

// The file name without folder and extension into `name` (MAX_PATH units); empty
// when the module name holds no backslash.
void ExeNameOf(LPCWSTR moduleName, WCHAR* name);
// The name shortened to at most 8 units into `title` (MAX_PATH units): a name of 9
// units or more becomes its first 6 units and two upper-case hexadecimal digits,
// the sum of all its units modulo 256 ("abcdefghij" gives "abcdefF7").
void ExeTitleOf(LPCWSTR moduleName, WCHAR* title);
