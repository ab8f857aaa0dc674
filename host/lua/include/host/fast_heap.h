// The host's fast heap, exported by its Lua library: blocks that know their size.
#pragma once

#include <cstddef>

extern "C" {

// A block of `size` bytes aligned for any type; null when the heap has none.
// A request for 0 bytes gives a block of its own.
void* fast_malloc(std::size_t size);
// Returns a block of this heap; null does nothing.
void fast_free(void* block);
// Resizes a block, moving it when needed; null `block` allocates. On failure it
// returns null and the block stays as it was.
void* fast_realloc(void* block, std::size_t size);
// The size the block was asked for.
std::size_t get_pointer_size(void* block);

// A module's usage report, which the host calls at times of its own.
typedef void (*fastheap_report_t)();
// Adds `report` to the reports the host calls; false when it cannot be kept.
bool register_fastheap(fastheap_report_t report);

}  // extern "C"

// fast_free, fast_realloc and get_pointer_size abort the process with a message on
// stderr when handed a block that this heap did not give out or that is already free.
// A block of 1 MiB or more has a mapping of its own, which its release hands back to
// the system at once; smaller blocks come from the C heap.

namespace host {

// Calls every registered usage report, in the order they were registered, on this
// thread. This is when the host runs them.
void RunFastHeapReports();

}  // namespace host

namespace host::testing {

// Makes the n-th allocation (fast_malloc or fast_realloc) from now fail, counting
// from 1; 0 disarms. The hook fires once.
void FailNthAllocation(unsigned n);

}  // namespace host::testing
