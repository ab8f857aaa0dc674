// Memory hooks for the kit's tests that count what the kit takes and catch writes past
// a block.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "caps/caps.h"

namespace kit_test {

// Hook memory with a count of live bytes and blocks, a guard area after every block
// checked when it is freed, and an optional failure of the n-th allocation from now.
class CountingHooks {
 public:
  static void Install() { CapsSetMemoryHooks(Allocate, Free); }
  static void Uninstall() { CapsSetMemoryHooks(nullptr, nullptr); }
  static std::int64_t LiveBytes() { return live_.load(); }
  static std::int64_t LiveBlocks() { return blocks_.load(); }
  static std::int64_t PeakBytes() { return peak_.load(); }
  static std::int64_t Allocations() { return allocations_.load(); }
  // Blocks freed with a byte past their end changed.
  static std::int64_t Overruns() { return overruns_.load(); }
  static void ResetPeak() { peak_.store(live_.load()); }
  // The n-th allocation from now (1: the next) fails; 0: none fails.
  static void FailAllocation(std::int64_t n) { failAt_.store(n ? allocations_.load() + n : 0); }

 private:
  struct Header {
    std::uint32_t size;
    std::uint32_t magic;
    std::uint64_t padding;
  };
  static constexpr std::uint32_t kMagic = 0xCA75B10C;
  // Bytes after each block that nobody may write.
  static constexpr std::size_t kGuardBytes = 256;
  static constexpr std::uint8_t kGuard = 0x5C;

  static void* Allocate(std::uint32_t size) {
    std::int64_t count = ++allocations_;
    if (failAt_.load() && count == failAt_.load()) return nullptr;
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size + kGuardBytes));
    if (!header) return nullptr;
    *header = Header{size, kMagic, 0};
    std::memset(reinterpret_cast<std::uint8_t*>(header + 1) + size, kGuard, kGuardBytes);
    std::int64_t now = live_ += size;
    ++blocks_;
    std::int64_t peak = peak_.load();
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
    return header + 1;
  }
  static void Free(void* block) {
    if (!block) return;
    Header* header = static_cast<Header*>(block) - 1;
    if (header->magic != kMagic) std::abort();  // not a block of these hooks
    const std::uint8_t* guard = static_cast<std::uint8_t*>(block) + header->size;
    for (std::size_t i = 0; i < kGuardBytes; ++i)
      if (guard[i] != kGuard) {
        ++overruns_;
        break;
      }
    header->magic = 0;
    live_ -= header->size;
    --blocks_;
    std::free(header);
  }

  static inline std::atomic<std::int64_t> live_{0};
  static inline std::atomic<std::int64_t> blocks_{0};
  static inline std::atomic<std::int64_t> peak_{0};
  static inline std::atomic<std::int64_t> allocations_{0};
  static inline std::atomic<std::int64_t> failAt_{0};
  static inline std::atomic<std::int64_t> overruns_{0};
};

// The hooks installed for the life of this object, and taken out at its end on every
// path out of a test, a failed assertion included. Declare it before the sessions
// whose blocks the hooks count, so that they are freed through the hooks.
class CountingHooksInstalled {
 public:
  CountingHooksInstalled() { CountingHooks::Install(); }
  ~CountingHooksInstalled() { CountingHooks::Uninstall(); }
  CountingHooksInstalled(const CountingHooksInstalled&) = delete;
  CountingHooksInstalled& operator=(const CountingHooksInstalled&) = delete;
};

// What a render through a task did with hook memory: its result, the most live at
// once, and the most given back by any one step (the task's end included). Needs the
// hooks installed.
struct SteppedMemory {
  CapsResult result;
  std::int64_t peak;
  std::int64_t largestRelease;
};

inline SteppedMemory RenderCountingReleases(CapsSession* session, CapsRawImage* target) {
  SteppedMemory memory{nullptr, 0, 0};
  CapsTask* task = nullptr;
  memory.result = CapsSessionRenderToRawImage(session, target, 1, &task);
  if (memory.result != CERR_OK) return memory;
  std::int64_t before = CountingHooks::LiveBytes();
  auto note = [&] {
    const std::int64_t now = CountingHooks::LiveBytes();
    if (now > memory.peak) memory.peak = now;
    if (before - now > memory.largestRelease) memory.largestRelease = before - now;
    before = now;
  };
  do {
    memory.result = CapsTaskStep(task);
    note();
  } while (memory.result == CERR_OK);
  CapsTaskDestroy(task);
  note();
  return memory;
}

}  // namespace kit_test
