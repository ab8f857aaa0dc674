// File times as FILETIME: 100 ns units since 1 January 1601, UTC.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "file_object.h"
#include "platform/files.h"

namespace platform {
namespace {

// 369 years with 89 leap days: 134774 days of 86400 seconds.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kUnitsPerSecond = 10000000;

// Second 0 with 150 ns gives 116444736000000001 units: the epoch shift plus one, the remaining 50
// ns being dropped. Times before 1601 become zero.
FILETIME FileTimeOf(std::int64_t seconds, std::int64_t nanoseconds) {
  std::uint64_t units = 0;
  if (seconds >= -kSecondsFrom1601To1970) {  // earlier times cannot be expressed
    units = static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kUnitsPerSecond +
            static_cast<std::uint64_t>(nanoseconds / 100);
  }
  return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

timespec TimespecOf(const FILETIME& fileTime) {
  const std::uint64_t units = (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
  timespec time;
  // The shift is subtracted after the cast to signed, so times before 1970 give negative seconds.
  // The remainder stays a non-negative nanosecond part, as timespec requires.
  time.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(units / kUnitsPerSecond) - kSecondsFrom1601To1970);
  time.tv_nsec = static_cast<long>(units % kUnitsPerSecond) * 100;
  return time;
}

}  // namespace
}  // namespace platform

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  using namespace platform;
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) return FALSE;
  struct statx info;
  // The empty path with AT_EMPTY_PATH makes statx report on the descriptor itself. Plain fstat has
  // no field for the birth time.
  if (statx(file->Descriptor(), "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  const FILETIME written = FileTimeOf(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
  if (lastWrite) *lastWrite = written;
  if (lastAccess) *lastAccess = FileTimeOf(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
  // Not every file system records a birth time; the returned mask tells, and the last write time
  // stands in when it is absent.
  if (creation) {
    *creation = (info.stx_mask & STATX_BTIME) ? FileTimeOf(info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                                              : written;
  }
  return TRUE;
}

// The creation time is accepted but not used, as Linux has no call to set a birth time.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  using namespace platform;
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  timespec times[2];
  // UTIME_OMIT leaves a timestamp unchanged, so a null argument keeps the existing time. The order
  // is fixed by futimens: access first, then modification.
  times[0] = lastAccess ? TimespecOf(*lastAccess) : timespec{0, UTIME_OMIT};
  times[1] = lastWrite ? TimespecOf(*lastWrite) : timespec{0, UTIME_OMIT};
  if (futimens(file->Descriptor(), times) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
