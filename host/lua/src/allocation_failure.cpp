// Counts allocations down to the one that a test asked to fail.
#include <atomic>

#include "allocation_failure.h"
#include "host/fast_heap.h"

namespace host {
namespace {

std::atomic<unsigned> g_allocationsUntilFailure{0};  // 0: disarmed

}  // namespace

bool AllocationShouldFail() {
  unsigned remaining = g_allocationsUntilFailure.load(std::memory_order_relaxed);
  while (remaining != 0) {
    if (g_allocationsUntilFailure.compare_exchange_weak(remaining, remaining - 1,
                                                        std::memory_order_relaxed)) {
      return remaining == 1;
    }
  }
  return false;
}

namespace testing {

void FailNthAllocation(unsigned n) { g_allocationsUntilFailure.store(n, std::memory_order_relaxed); }

}  // namespace testing
}  // namespace host
