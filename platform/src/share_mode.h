// Share modes of open files, held across every process that uses the root.
//
// Delete sharing: a handle opened without FILE_SHARE_DELETE holds a shared flock
// on its descriptor, and DeleteFileW unlinks only under an exclusive one.
//
// Read and write sharing: each handle holds shared open-file-description locks
// on marker bytes far past any real data, one for each access it has and one for
// each sharing it refuses; a new handle is refused when a marker it conflicts
// with is held by another handle. A handle takes its markers first and checks
// second, so of two conflicting opens racing each other at least one fails (in
// the rare tie both do), and two conflicting handles are never open at once.
#pragma once

#include "platform/types.h"

namespace platform {

// Registers the new handle on `descriptor` (a descriptor of its own, open for
// reading) and checks it against the handles already open on the file; false,
// with ERROR_SHARING_VIOLATION, on a conflict. The markers go with the descriptor.
bool TakeShareMode(int descriptor, bool reads, bool writes, DWORD shareMode);

// Holds the file against deletion for as long as `descriptor` stays open.
bool HoldAgainstDelete(int descriptor);

// Takes the file for deletion without waiting: false when a handle opened without
// delete sharing is open, in this process or another.
bool LockForDelete(int descriptor);

}  // namespace platform
