// The file pointer, the size and the flush of an open file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "file_object.h"
#include "platform/files.h"

namespace platform {
namespace {

// Null means the last error is already set, by the lookup or here, so callers just return FALSE.
std::shared_ptr<FileObject> WritableFile(HANDLE handle) {
  auto file = LookupHandleAs<FileObject>(handle);
  if (file && !file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return file;
}

// The position a move would reach, without moving; false when it cannot be found.
bool TargetOf(const FileObject& file, std::int64_t distance, DWORD method, std::int64_t* target) {
  // Stays zero for FILE_BEGIN, the one method left, because SetFilePointer has refused anything
  // above FILE_END.
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(file.Descriptor(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat info;
    base = fstat(file.Descriptor(), &info) == 0 ? info.st_size : -1;
  }
  if (base < 0) return false;
  // Only a positive distance can overflow, since the base is not negative here. A negative result
  // is passed on, so that the caller can report it as ERROR_NEGATIVE_SEEK.
  if (distance > 0 && base > INT64_MAX - distance) return false;
  *target = base + distance;
  return true;
}

}  // namespace
}  // namespace platform

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  using namespace platform;
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  if (moveMethod > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high half the two parts form one signed 64-bit distance: high -1 and low -1 mean -1,
  // high 1 and low 0 mean 4 GiB. The low half goes through uint32_t because sign extension would
  // overwrite the high bits. Without a high half, `distance` is itself signed.
  const std::int64_t move =
      distanceHigh ? static_cast<std::int64_t>((std::uint64_t(std::uint32_t(*distanceHigh)) << 32) |
                                               std::uint32_t(distance))
                   : std::int64_t{distance};
  std::int64_t target = 0;
  if (!TargetOf(*file, move, moveMethod, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without `distanceHigh` the caller could not receive the upper half, so such a move is refused
  // before the pointer changes.
  if (!distanceHigh && target > std::int64_t{0xFFFFFFFF}) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(file->Descriptor(), target, SEEK_SET) < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_SET_FILE_POINTER, so the cleared last error is what
  // marks success.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh) {
  auto file = platform::LookupHandleAs<platform::FileObject>(handle);
  if (!file) return INVALID_FILE_SIZE;
  struct stat info;
  if (fstat(file->Descriptor(), &info) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  // As in SetFilePointer, a size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the
  // last error tells them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = platform::WritableFile(handle);
  if (!file) return FALSE;
  // Cuts or extends the file at the current file pointer, so the result depends on earlier seeks,
  // reads and writes through this handle.
  const off_t position = lseek(file->Descriptor(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->Descriptor(), position) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// A handle without write access is refused, and fsync returns only once the data has been handed
// to the storage device.
BOOL FlushFileBuffers(HANDLE handle) {
  auto file = platform::WritableFile(handle);
  if (!file) return FALSE;
  if (fsync(file->Descriptor()) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
