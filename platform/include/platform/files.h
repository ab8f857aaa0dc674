// Files and folders of the device's file system, below the root directory
// (platform/root.h). Handles close with CloseHandle; failures set the Win32
// error code that GetLastError returns.
//
// Sharing: FILE_SHARE_READ, FILE_SHARE_WRITE and FILE_SHARE_DELETE are enforced
// between all handles of all processes on the root, as on the device: an open
// that conflicts with an open handle fails with ERROR_SHARING_VIOLATION, and so
// does DeleteFileW while a handle opened without FILE_SHARE_DELETE is open. A
// file deleted while handles with delete sharing are open leaves at once; those
// handles keep working on its data.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/handles.h"
#include "platform/types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// CreateFileW dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

// SetFilePointer methods.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Given to ReadFile or WriteFile, makes the call positioned at Offset/OffsetHigh.
// The call completes before it returns and leaves the handle's file pointer where
// it was, so threads sharing a handle never move each other's position.
struct OVERLAPPED {
  std::uintptr_t Internal;
  std::uintptr_t InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};

// Opens or creates a file; a device name such as u"LED1:" opens the registered
// device (platform/devices.h). CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with ERROR_ALREADY_EXISTS as the last error, else ERROR_SUCCESS.
// CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS. Flags and
// attributes, the security attributes and the template are ignored.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPVOID securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Reads or writes all the bytes asked for unless the file ends (reading) or an
// error stops the call; the count done is reported either way. At the end of the
// file a plain read succeeds with 0 bytes and a positioned read fails with
// ERROR_HANDLE_EOF.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped);

// Moves the file pointer and returns the low 32 bits of the new position
// (ERROR_SUCCESS as the last error), or INVALID_SET_FILE_POINTER: before the start
// of the file (ERROR_NEGATIVE_SEEK), or past 4 GiB without `distanceHigh`.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
// The size's low 32 bits (ERROR_SUCCESS as the last error), or INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// Times in 100 ns units since 1601 (UTC); the last write time is the modification
// time. The creation time is the birth time where the file system keeps one, else
// the modification time. Any pointer may be null.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Sets the last access and last write times given; the creation time cannot be set
// and is ignored. Needs a handle opened for writing.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
// Cuts or extends the file at the file pointer. Needs a handle opened for writing.
BOOL SetEndOfFile(HANDLE file);
// Writes the file's data through to the disk. Needs a handle opened for writing.
BOOL FlushFileBuffers(HANDLE file);

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL, or INVALID_FILE_ATTRIBUTES.
DWORD GetFileAttributesW(LPCWSTR path);
// Creates one folder; its parent must exist (ERROR_PATH_NOT_FOUND), and an existing
// file or folder of that name fails with ERROR_ALREADY_EXISTS.
BOOL CreateDirectoryW(LPCWSTR path, LPVOID securityAttributes);
// Removes an empty folder.
BOOL RemoveDirectoryW(LPCWSTR path);
// Deletes a file; ERROR_SHARING_VIOLATION while any handle opened without
// FILE_SHARE_DELETE is open on it, in this process or another.
BOOL DeleteFileW(LPCWSTR path);

// Byte-range locks, held across every process on the root. LockFileEx locks
// `bytesLow`/`bytesHigh` bytes from the OVERLAPPED's offset: shared unless
// LOCKFILE_EXCLUSIVE_LOCK is given; it waits for a conflicting lock to go unless
// LOCKFILE_FAIL_IMMEDIATELY is given, which fails with ERROR_LOCK_VIOLATION instead.
// Locks belong to the handle (two handles of one process conflict like two
// processes) and go when it is closed or its process ends. Unlike Windows, a new
// lock of a handle on a range that it has locked already replaces the old one
// there (a shared lock becomes exclusive, or the reverse); unlock before relocking
// to stay portable.
constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x1;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x2;
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, OVERLAPPED* overlapped);
// Releases whatever lock the handle holds on that range.
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, OVERLAPPED* overlapped);

namespace platform::testing {

// From now on every WriteFile to the file at `devicePath` writes at most
// `bytesAllowed` bytes of each request; a request cut short fails with
// ERROR_DISK_FULL and reports the bytes written. 0 makes every write fail.
void FailWritesTo(std::u16string_view devicePath, DWORD bytesAllowed);
// Ends every fault set by FailWritesTo.
void ClearWriteFaults();

}  // namespace platform::testing
