/*
 * Maps handle values to shared kernel objects and holds each thread's last error. RegisterHandle
 * stores an object under a new key, LookupHandle returns a shared reference to it, and CloseHandle
 * gives up the table's own reference. WaitForSingleObject joins these by looking the object up and
 * calling its Wait, which kinds that can be waited on override.
 */
#include "kernel_object.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = 0x100;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives every static destructor
  return *table;
}

// One value per thread, so a failure on one thread does not disturb another. Successful calls such
// as CloseHandle leave the old value in place.
thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  std::uintptr_t key = table.next;
  table.next += 4;
  table.objects.emplace(key, std::move(object));
  return reinterpret_cast<HANDLE>(key);
}

// The reference is copied under the lock, so the object survives a CloseHandle on another thread
// for as long as the caller keeps it.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& table = platform::Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Only the table's reference moves out. If another thread is still inside Wait, the destructor
    // runs when that thread drops its own.
    object = std::move(it->second);
    table.objects.erase(it);
  }
  object.reset();  // the object's destructor runs outside the table lock
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  auto object = platform::LookupHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // The table lock is already released, so a long wait does not hold up other handle calls.
  return object->Wait(timeoutMs);
}

DWORD GetLastError() { return platform::t_lastError; }
void SetLastError(DWORD error) { platform::t_lastError = error; }

// Several errno values share one code, so the mapping cannot be reversed, and unlisted values
// become ERROR_INVALID_FUNCTION. On Linux EAGAIN equals EWOULDBLOCK, so it too gives
// ERROR_SHARING_VIOLATION, and a case of its own would not compile.
DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    default: return ERROR_INVALID_FUNCTION;
  }
}
