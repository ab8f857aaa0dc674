// ReadFile and WriteFile, at the file pointer or positioned by an OVERLAPPED.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "file_object.h"
#include "file_write_fault.h"
#include "platform/files.h"

namespace platform {
namespace {

// EIO alone does not tell the direction of the transfer, so the caller supplies the read or write
// fault code for it.
DWORD IoError(int error, DWORD faultCode) {
  return error == EIO ? faultCode : Win32ErrorFromErrno(error);
}

// The offset of a positioned call; false when the bytes would lie beyond what a
// file can hold.
bool PositionOf(const OVERLAPPED* overlapped, DWORD count, off_t* offset) {
  const std::uint64_t position = (std::uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
  // Subtracting from the maximum avoids overflow in position + count. With a count of 10, the last
  // accepted position is INT64_MAX - 10.
  if (position > static_cast<std::uint64_t>(INT64_MAX) - count) return false;
  *offset = static_cast<off_t>(position);
  return true;
}

// Validates the handle and the arguments common to both calls.
std::shared_ptr<FileObject> FileForIo(HANDLE handle, const void* buffer, DWORD count,
                                      const OVERLAPPED* overlapped, off_t* offset, bool write) {
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) return nullptr;
  // A null buffer is accepted for a count of zero. Without an OVERLAPPED, `offset` keeps the
  // caller's value.
  if ((!buffer && count > 0) || (overlapped && !PositionOf(overlapped, count, offset))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (write ? !file->CanWrite() : !file->CanRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return file;
}

}  // namespace
}  // namespace platform

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped) {
  using namespace platform;
  // Cleared before validation, so a refused call also reports zero bytes.
  if (bytesRead) *bytesRead = 0;
  off_t offset = 0;
  auto file = FileForIo(handle, buffer, bytesToRead, overlapped, &offset, false);
  if (!file) return FALSE;
  auto* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  // One read may return fewer bytes than asked for, so the loop continues until the count is met
  // or the file ends. pread takes its offset from the OVERLAPPED and leaves the file pointer where
  // it is; read advances it.
  while (done < bytesToRead) {
    const ssize_t got = overlapped ? pread(file->Descriptor(), bytes + done, bytesToRead - done, offset + done)
                                   : read(file->Descriptor(), bytes + done, bytesToRead - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Bytes that arrived before the error are still reported.
      if (bytesRead) *bytesRead = done;
      SetLastError(IoError(errno, ERROR_READ_FAULT));
      return FALSE;
    }
    if (got == 0) break;
    done += static_cast<DWORD>(got);
  }
  if (bytesRead) *bytesRead = done;
  // End of file differs by kind of call: a positioned read that gets nothing fails with
  // ERROR_HANDLE_EOF, while a read at the file pointer succeeds with zero bytes. A partial read
  // succeeds in both.
  if (overlapped && bytesToRead > 0 && done == 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
  using namespace platform;
  if (bytesWritten) *bytesWritten = 0;
  off_t offset = 0;
  auto file = FileForIo(handle, buffer, bytesToWrite, overlapped, &offset, true);
  if (!file) return FALSE;
  // A limit for this path caps what is written. With a limit of 3 and a request for 10, three
  // bytes reach the file, `bytesWritten` becomes 3 and the call ends with ERROR_DISK_FULL.
  const std::optional<DWORD> limit = WriteFaultLimit(file->LinuxPath());
  const DWORD allowed = limit ? std::min(*limit, bytesToWrite) : bytesToWrite;
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < allowed) {
    const ssize_t put = overlapped ? pwrite(file->Descriptor(), bytes + done, allowed - done, offset + done)
                                   : write(file->Descriptor(), bytes + done, allowed - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      if (bytesWritten) *bytesWritten = done;
      SetLastError(IoError(errno, ERROR_WRITE_FAULT));
      return FALSE;
    }
    if (put == 0) break;  // no room: reported as a full disk below
    done += static_cast<DWORD>(put);
  }
  if (bytesWritten) *bytesWritten = done;
  // Compared with the requested count, not with `allowed`, so that a capped write fails too. A
  // request for zero bytes skips the loop and succeeds.
  if (done < bytesToWrite) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}
