// Counted allocation over the host's fast heap. Every block the service takes, through
// operator new or directly, adds its requested size to UsedSize; every release subtracts
// the size the heap reports for the block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

extern std::atomic<std::uint32_t> UsedSize;

// fast_malloc plus the count; null when the heap has no block (nothing raised).
void* CountedAlloc(std::size_t size);
// The count less the block's size, then fast_free; null does nothing.
void CountedFree(void* block);
// Resizes a block; on failure returns null and leaves the block and the count as they were.
void* CountedRealloc(void* block, std::size_t newSize);

// Prints "\tName: VistorelService , Used size:%d\n" to the kernel debug output.
void ReportUsedSize();
// Hands ReportUsedSize to the host's fast heap.
bool RegisterFastHeapReport();
