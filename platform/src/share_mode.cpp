#include "share_mode.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdint>

#include "platform/files.h"
#include "platform/handles.h"

namespace platform {
namespace {

// The markers: one byte each at the very end of the offset range.
enum Marker : off_t { kReading = 0, kWriting = 1, kRefusesReaders = 2, kRefusesWriters = 3 };
constexpr off_t kMarkerBase = INT64_MAX - 7;

struct flock MarkerLock(Marker marker, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + marker;
  lock.l_len = 1;
  return lock;
}

bool Hold(int descriptor, Marker marker) {
  struct flock lock = MarkerLock(marker, F_RDLCK);
  return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

bool HeldByAnother(int descriptor, Marker marker) {
  struct flock lock = MarkerLock(marker, F_WRLCK);
  return fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace

bool TakeShareMode(int descriptor, bool reads, bool writes, DWORD shareMode) {
  const bool sharesReading = shareMode & FILE_SHARE_READ;
  const bool sharesWriting = shareMode & FILE_SHARE_WRITE;
  bool held = true;
  if (reads) held = held && Hold(descriptor, kReading);
  if (writes) held = held && Hold(descriptor, kWriting);
  if (!sharesReading) held = held && Hold(descriptor, kRefusesReaders);
  if (!sharesWriting) held = held && Hold(descriptor, kRefusesWriters);
  // A file system without these locks cannot enforce sharing; the open goes ahead.
  if (!held) return true;

  const bool conflict = (reads && HeldByAnother(descriptor, kRefusesReaders)) ||
                        (writes && HeldByAnother(descriptor, kRefusesWriters)) ||
                        (!sharesReading && HeldByAnother(descriptor, kReading)) ||
                        (!sharesWriting && HeldByAnother(descriptor, kWriting));
  if (conflict) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  return true;
}

bool HoldAgainstDelete(int descriptor) {
  int result;
  do {
    result = flock(descriptor, LOCK_SH);  // waits only while a deletion is under way
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool LockForDelete(int descriptor) {
  // Only a conflicting lock refuses; a file system without flock cannot hold one.
  return flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

}  // namespace platform
