/*
 * Turns the device paths of file calls into Linux paths, and errno values from those paths into
 * Win32 errors.
 */
#include "file_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/handles.h"
#include "platform/root.h"

namespace platform {

bool ResolveFilePath(LPCWSTR devicePath, std::string* linuxPath) {
  if (!devicePath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return ResolveDevicePath(std::u16string_view(devicePath), linuxPath);
}

DWORD Win32ErrorForPath(int error, const std::string& linuxPath) {
  if (error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  if (error != ENOENT) return Win32ErrorFromErrno(error);
  const std::size_t slash = linuxPath.find_last_of('/');
  // For "/a.txt" the slash is at 0 and the substring would be empty, so the root is named
  // explicitly; "/d/a.txt" gives "/d".
  const std::string folder = slash == 0 ? "/" : linuxPath.substr(0, slash);
  struct stat info;
  const bool folderExists = stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
