// Paths of the file calls: resolution below the root and the Win32 error of a
// call that failed on a path.
#pragma once

#include <string>

#include "platform/types.h"

namespace platform {

// Resolves the device path of a file call; false, with the last error set, for a
// null or invalid path.
bool ResolveFilePath(LPCWSTR devicePath, std::string* linuxPath);

// The error code for `error` (an errno value) on `linuxPath`: a missing entry is
// ERROR_PATH_NOT_FOUND when its folder is missing too, else ERROR_FILE_NOT_FOUND.
DWORD Win32ErrorForPath(int error, const std::string& linuxPath);

}  // namespace platform
