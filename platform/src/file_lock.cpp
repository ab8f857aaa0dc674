// LockFileEx and UnlockFileEx: byte-range locks as open-file-description locks, so
// that they belong to the handle and conflict between handles of one process too.
#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "file_object.h"
#include "platform/files.h"

namespace platform {
namespace {

// The share-mode markers (share_mode.cpp) lie in the last bytes of the offset
// range; a range may not reach them.
constexpr std::uint64_t kLockableEnd = static_cast<std::uint64_t>(INT64_MAX) - 7;

bool RangeOf(const OVERLAPPED* overlapped, DWORD bytesLow, DWORD bytesHigh, struct flock* lock) {
  if (!overlapped) return false;
  const std::uint64_t start = (std::uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
  const std::uint64_t length = (std::uint64_t{bytesHigh} << 32) | bytesLow;
  if (length == 0 || start >= kLockableEnd || length > kLockableEnd - start) return false;
  *lock = {};
  lock->l_whence = SEEK_SET;
  lock->l_start = static_cast<off_t>(start);
  lock->l_len = static_cast<off_t>(length);
  return true;
}

// The file behind `file` with the range to lock in `lock`, or null (the last error
// set) when the handle or the range is not valid.
std::shared_ptr<FileObject> LockTarget(HANDLE file, const OVERLAPPED* overlapped, DWORD bytesLow, DWORD bytesHigh,
                                       struct flock* lock) {
  auto object = LookupHandleAs<FileObject>(file);
  if (!object) return nullptr;
  if (!RangeOf(overlapped, bytesLow, bytesHigh, lock)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return object;
}

}  // namespace
}  // namespace platform

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD bytesLow, DWORD bytesHigh, OVERLAPPED* overlapped) {
  using namespace platform;
  struct flock lock;
  auto object = LockTarget(file, overlapped, bytesLow, bytesHigh, &lock);
  if (!object) return FALSE;
  lock.l_type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
  if ((flags & LOCKFILE_EXCLUSIVE_LOCK) && !object->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);  // an exclusive lock needs a handle open for writing
    return FALSE;
  }
  const int command = (flags & LOCKFILE_FAIL_IMMEDIATELY) ? F_OFD_SETLK : F_OFD_SETLKW;
  int result;
  do {
    result = fcntl(object->Descriptor(), command, &lock);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD bytesLow, DWORD bytesHigh, OVERLAPPED* overlapped) {
  using namespace platform;
  struct flock lock;
  auto object = LockTarget(file, overlapped, bytesLow, bytesHigh, &lock);
  if (!object) return FALSE;
  lock.l_type = F_UNLCK;
  if (fcntl(object->Descriptor(), F_OFD_SETLK, &lock) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
