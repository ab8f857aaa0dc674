/*
 * Wraps the host heap's calls with a running byte total, which the heap can have printed through a
 * registered callback.
 */
#include "foundation/CountedAllocation.h"

#include "host/fast_heap.h"
#include "platform/debug_output.h"

// Constant initialisation makes the counter ready before any static constructor allocates through
// operator new.
constinit std::atomic<std::uint32_t> UsedSize{0};

void* CountedAlloc(std::size_t size) {
  void* block = fast_malloc(size);
  if (block) UsedSize.fetch_add(static_cast<std::uint32_t>(size), std::memory_order_relaxed);
  return block;
}

void CountedFree(void* block) {
  if (!block) return;
  // The size has to be read before fast_free, while the block is still valid.
  UsedSize.fetch_sub(static_cast<std::uint32_t>(get_pointer_size(block)), std::memory_order_relaxed);
  fast_free(block);
}

void* CountedRealloc(void* block, std::size_t newSize) {
  if (!block) return CountedAlloc(newSize);
  // Read before the resize, because fast_realloc may release the old block.
  const std::size_t oldSize = get_pointer_size(block);
  void* resized = fast_realloc(block, newSize);
  if (!resized) return nullptr;
  UsedSize.fetch_sub(static_cast<std::uint32_t>(oldSize), std::memory_order_relaxed);
  UsedSize.fetch_add(static_cast<std::uint32_t>(newSize), std::memory_order_relaxed);
  return resized;
}

void ReportUsedSize() {
  NKDbgPrintfW(u"\tName: VistorelService , Used size:%d\n",
               static_cast<int>(UsedSize.load(std::memory_order_relaxed)));
}

bool RegisterFastHeapReport() { return register_fastheap(ReportUsedSize); }
