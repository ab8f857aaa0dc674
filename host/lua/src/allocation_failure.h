// The fault-injection hook of the fast heap.
#pragma once

namespace host {

// True for the allocation that the armed hook makes fail.
bool AllocationShouldFail();

}  // namespace host
