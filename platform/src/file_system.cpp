// Calls on paths: attributes, folders and the deletion of files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_paths.h"
#include "platform/files.h"
#include "share_mode.h"

namespace platform {
namespace {

// Deletes the regular file at `path` unless a handle without delete sharing holds it.
BOOL DeleteRegularFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (descriptor < 0) {
    // A file we may not read cannot be checked; unlinking it is the folder's business.
    if (errno != EACCES) {
      SetLastError(Win32ErrorForPath(errno, path));
      return FALSE;
    }
  } else if (!LockForDelete(descriptor)) {
    close(descriptor);
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // The lock is held across the unlink, so no new handle can slip in without
  // finding the file gone once it has its own lock.
  const int result = unlink(path.c_str());
  const int error = errno;
  if (descriptor >= 0) close(descriptor);
  if (result != 0) {
    SetLastError(Win32ErrorForPath(error, path));
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace platform

DWORD GetFileAttributesW(LPCWSTR devicePath) {
  using namespace platform;
  std::string path;
  if (!ResolveFilePath(devicePath, &path)) return INVALID_FILE_ATTRIBUTES;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    SetLastError(Win32ErrorForPath(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR devicePath, LPVOID) {
  using namespace platform;
  std::string path;
  if (!ResolveFilePath(devicePath, &path)) return FALSE;
  if (mkdir(path.c_str(), 0777) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR devicePath) {
  using namespace platform;
  std::string path;
  if (!ResolveFilePath(devicePath, &path)) return FALSE;
  if (rmdir(path.c_str()) != 0) {
    const int error = errno;
    if (error == ENOTDIR) {
      struct stat info;
      const bool isFile = lstat(path.c_str(), &info) == 0;
      SetLastError(isFile ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    } else {
      SetLastError(error == EEXIST ? ERROR_DIR_NOT_EMPTY : Win32ErrorForPath(error, path));
    }
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR devicePath) {
  using namespace platform;
  std::string path;
  if (!ResolveFilePath(devicePath, &path)) return FALSE;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    SetLastError(Win32ErrorForPath(errno, path));
    return FALSE;
  }
  if (S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!S_ISREG(info.st_mode)) {  // a link or another entry: nothing can hold it open
    if (unlink(path.c_str()) == 0) return TRUE;
    SetLastError(Win32ErrorForPath(errno, path));
    return FALSE;
  }
  return DeleteRegularFile(path);
}
