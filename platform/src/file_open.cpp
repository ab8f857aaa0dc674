// CreateFileW: opening and creating files with Win32 access, sharing and disposition.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "device_table.h"
#include "file_object.h"
#include "file_paths.h"
#include "platform/files.h"
#include "share_mode.h"

namespace platform {
namespace {

// Attempts before giving up on a path whose file keeps being replaced or deleted
// between our open and our lock.
constexpr int kOpenAttempts = 64;

struct Opened {
  int descriptor = -1;
  bool existed = false;
};

int OpenDescriptor(const std::string& path, bool reads, bool writes, int extraFlags) {
  // Read access comes along with write access so that the share-mode markers,
  // shared locks that need a readable descriptor, can be taken.
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags;
  if (!writes) return open(path.c_str(), base | O_RDONLY, 0666);
  int descriptor = open(path.c_str(), base | O_RDWR, 0666);
  if (descriptor < 0 && errno == EACCES && !reads) descriptor = open(path.c_str(), base | O_WRONLY, 0666);
  return descriptor;
}

// Opens or creates the file as the disposition says; -1 with errno on failure.
Opened OpenForDisposition(const std::string& path, bool reads, bool writes, DWORD disposition) {
  if (disposition == CREATE_NEW) return {OpenDescriptor(path, reads, writes, O_CREAT | O_EXCL), false};
  for (;;) {
    const int existing = OpenDescriptor(path, reads, writes, 0);
    if (existing >= 0 || errno != ENOENT) return {existing, true};
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return {-1, false};
    const int created = OpenDescriptor(path, reads, writes, O_CREAT | O_EXCL);
    if (created >= 0 || errno != EEXIST) return {created, false};
    // Another opener created it in between: open the one that exists now.
  }
}

bool SameFile(int descriptor, const std::string& path) {
  struct stat opened, current;
  return fstat(descriptor, &opened) == 0 && stat(path.c_str(), &current) == 0 &&
         opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
}

HANDLE Fail(int descriptor, DWORD error) {
  if (descriptor >= 0) close(descriptor);
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPVOID, DWORD disposition,
                   DWORD, HANDLE) {
  using namespace platform;
  if (IsDeviceName(fileName)) return OpenDevice(fileName);
  const bool reads = desiredAccess & GENERIC_READ;
  const bool writes = desiredAccess & GENERIC_WRITE;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !writes)) {
    return Fail(-1, ERROR_INVALID_PARAMETER);
  }
  std::string path;
  if (!ResolveFilePath(fileName, &path)) return INVALID_HANDLE_VALUE;

  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const Opened opened = OpenForDisposition(path, reads, writes, disposition);
    if (opened.descriptor < 0) {
      return Fail(-1, errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorForPath(errno, path));
    }
    struct stat info;
    if (fstat(opened.descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
      return Fail(opened.descriptor, ERROR_ACCESS_DENIED);
    }
    if (!(shareMode & FILE_SHARE_DELETE)) {
      if (!HoldAgainstDelete(opened.descriptor)) return Fail(opened.descriptor, ERROR_SHARING_VIOLATION);
      if (!SameFile(opened.descriptor, path)) {  // deleted or replaced before our lock: open anew
        close(opened.descriptor);
        continue;
      }
    }
    if (!TakeShareMode(opened.descriptor, reads, writes, shareMode)) {
      return Fail(opened.descriptor, ERROR_SHARING_VIOLATION);
    }
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (truncates && opened.existed && ftruncate(opened.descriptor, 0) != 0) {
      return Fail(opened.descriptor, Win32ErrorFromErrno(errno));
    }
    HANDLE handle = RegisterHandle(std::make_shared<FileObject>(opened.descriptor, reads, writes, path));
    const bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  }
  return Fail(-1, ERROR_SHARING_VIOLATION);
}
