// A libjpeg memory manager whose blocks come from a MemoryBudget, so that the
// codec's memory (coefficient buffers of progressive images included) goes through
// the hooks and is bounded. Virtual arrays are always held in memory.
//
// The rows of virtual arrays (the whole-image coefficient buffers) come in blocks of
// at most kJpegArrayChunkBytes, so that a decoder can give them back a block a step
// once it no longer reads them, instead of all at once.
//
// libjpeg's own manager stays underneath for the few permanent blocks that
// jpeg_create_* takes before this one is installed.
#pragma once

#include "jpeg_library.h"

#include "kit_memory.h"
#include "memory_budget.h"

namespace caps {

struct JpegPoolBlock;
struct JpegVirtualArray;

constexpr std::size_t kJpegArrayChunkBytes = kReusedChunkBytes;

struct JpegMemoryState {
  MemoryBudget* budget = nullptr;
  JpegPoolBlock* pools[JPOOL_NUMPOOLS] = {};
  JpegPoolBlock* arrayChunks = nullptr;  // rows of the realised virtual arrays
  JpegVirtualArray* virtualArrays = nullptr;
  void (*libraryFreePool)(j_common_ptr, int) = nullptr;
  void (*librarySelfDestruct)(j_common_ptr) = nullptr;
};

// Replaces the methods of cinfo->mem (right after jpeg_create_*); cinfo->client_data
// then points at `state`, which must live as long as the codec object.
void InstallJpegMemoryManager(j_common_ptr cinfo, JpegMemoryState* state, MemoryBudget* budget);

// Gives back one block of virtual-array rows; true when none is left. The arrays
// must not be read again (call only once the last output row has been read).
bool ReleaseJpegArrayChunk(JpegMemoryState* state);

}  // namespace caps
