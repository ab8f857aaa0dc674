/*
 * Keeps a process-wide map from resolved Linux path to the most bytes one write may transfer, so
 * that tests can make writes fall short. FailWritesTo stores a limit, WriteFaultLimit looks one up
 * and ClearWriteFaults drops them all. The map is touched only under the lock, and the atomic flag
 * changes under that same lock, after the map does.
 */
#include "file_write_fault.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "platform/root.h"

namespace platform {
namespace {

struct WriteFaults {
  std::mutex lock;
  std::map<std::string, DWORD> limits;
  std::atomic<bool> any{false};  // spares every write the lock while no fault is set
};

WriteFaults& Faults() {
  static WriteFaults* faults = new WriteFaults;  // outlives every static destructor
  return *faults;
}

}  // namespace

std::optional<DWORD> WriteFaultLimit(const std::string& linuxPath) {
  WriteFaults& faults = Faults();
  if (!faults.any.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard<std::mutex> guard(faults.lock);
  auto it = faults.limits.find(linuxPath);
  if (it == faults.limits.end()) return std::nullopt;
  return it->second;
}

namespace testing {

void FailWritesTo(std::u16string_view devicePath, DWORD bytesAllowed) {
  std::string linuxPath;
  if (!ResolveDevicePath(devicePath, &linuxPath)) return;
  WriteFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  // A second call for the same path replaces its limit. A limit of 0 is still a fault, unlike a
  // path with no entry.
  faults.limits[linuxPath] = bytesAllowed;
  faults.any.store(true, std::memory_order_release);
}

void ClearWriteFaults() {
  WriteFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.limits.clear();
  faults.any.store(false, std::memory_order_release);
}

}  // namespace testing
}  // namespace platform
