#include "jpeg_memory.h"

#include <cstdint>
#include <cstring>

#include "jpeg_error.h"
#include "kit_memory.h"
#include "row_blocks.h"

namespace caps {

// Each block of a pool begins with its link; the caller's part starts one
// alignment unit further, so that it keeps the kit's block alignment.
struct JpegPoolBlock {
  JpegPoolBlock* next;
};
static_assert(sizeof(JpegPoolBlock) <= kBlockAlignment);

// Virtual arrays live in the image pool; rows are either samples or coefficient blocks.
// Rows of a pre-zeroed array are zeroed when first reached, so that the cost is spread
// over the steps that use them instead of falling on the one that realises them.
struct JpegVirtualArray {
  JpegVirtualArray* next;
  bool blocks;
  bool preZero;
  JDIMENSION unitsPerRow;
  JDIMENSION rowCount;
  void** rows;             // null until realised
  JDIMENSION zeroedRows;   // rows [0, zeroedRows) of a pre-zeroed array are zeroed
};

namespace {

JpegMemoryState* StateOf(j_common_ptr cinfo) { return static_cast<JpegMemoryState*>(cinfo->client_data); }

std::size_t RoundUp(std::size_t value) { return (value + kBlockAlignment - 1) & ~(kBlockAlignment - 1); }

void* AllocateInPool(j_common_ptr cinfo, int poolId, std::size_t size) {
  if (poolId < 0 || poolId >= JPOOL_NUMPOOLS) {
    cinfo->err->msg_code = JERR_BAD_POOL_ID;
    FailJpeg(cinfo, CERR_CORRUPT_DATA);
  }
  JpegMemoryState* state = StateOf(cinfo);
  if (size > SIZE_MAX - 2 * kBlockAlignment) FailJpeg(cinfo, CERR_MEMORY_LIMIT_EXCEEDED);
  CapsResult failure = CERR_OK;
  void* raw = state->budget->Allocate(RoundUp(size) + kBlockAlignment, &failure);
  if (!raw) FailJpeg(cinfo, failure);
  auto* block = static_cast<JpegPoolBlock*>(raw);
  block->next = state->pools[poolId];
  state->pools[poolId] = block;
  return static_cast<char*>(raw) + kBlockAlignment;
}

void* AllocSmall(j_common_ptr cinfo, int poolId, size_t size) { return AllocateInPool(cinfo, poolId, size); }

// Sample rows are padded to twice the alignment, as libjpeg-turbo's own manager
// pads them: its SIMD routines read and write whole vectors past a row's samples.
constexpr std::size_t kSampleRowPadding = 2 * kBlockAlignment;

std::size_t SampleRowBytes(JDIMENSION samplesPerRow) {
  return (std::size_t{samplesPerRow} * sizeof(JSAMPLE) + kSampleRowPadding - 1) / kSampleRowPadding * kSampleRowPadding;
}

// Row pointers and rows in one block, each row starting aligned.
void** AllocateRows(j_common_ptr cinfo, int poolId, std::size_t rowBytes, JDIMENSION rowCount) {
  rowBytes = RoundUp(rowBytes);
  std::size_t pointerBytes = RoundUp(std::size_t{rowCount} * sizeof(void*));
  if (rowCount && rowBytes > (SIZE_MAX / 2 - pointerBytes) / rowCount) FailJpeg(cinfo, CERR_MEMORY_LIMIT_EXCEEDED);
  auto* base = static_cast<char*>(AllocateInPool(cinfo, poolId, pointerBytes + rowBytes * rowCount));
  auto** rows = reinterpret_cast<void**>(base);
  for (JDIMENSION row = 0; row < rowCount; ++row) rows[row] = base + pointerBytes + rowBytes * row;
  return rows;
}

JSAMPARRAY AllocSampleArray(j_common_ptr cinfo, int poolId, JDIMENSION samplesPerRow, JDIMENSION rowCount) {
  return reinterpret_cast<JSAMPARRAY>(AllocateRows(cinfo, poolId, SampleRowBytes(samplesPerRow), rowCount));
}

JBLOCKARRAY AllocBlockArray(j_common_ptr cinfo, int poolId, JDIMENSION blocksPerRow, JDIMENSION rowCount) {
  return reinterpret_cast<JBLOCKARRAY>(AllocateRows(cinfo, poolId, std::size_t{blocksPerRow} * sizeof(JBLOCK), rowCount));
}

JpegVirtualArray* RequestVirtualArray(j_common_ptr cinfo, int poolId, boolean preZero, bool blocks,
                                      JDIMENSION unitsPerRow, JDIMENSION rowCount) {
  if (poolId != JPOOL_IMAGE) {
    cinfo->err->msg_code = JERR_BAD_POOL_ID;
    FailJpeg(cinfo, CERR_CORRUPT_DATA);
  }
  auto* array = static_cast<JpegVirtualArray*>(AllocateInPool(cinfo, poolId, sizeof(JpegVirtualArray)));
  JpegMemoryState* state = StateOf(cinfo);
  *array = JpegVirtualArray{state->virtualArrays, blocks, preZero != 0, unitsPerRow, rowCount, nullptr, 0};
  state->virtualArrays = array;
  return array;
}

jvirt_sarray_ptr RequestVirtualSampleArray(j_common_ptr cinfo, int poolId, boolean preZero,
                                           JDIMENSION samplesPerRow, JDIMENSION rowCount, JDIMENSION) {
  return reinterpret_cast<jvirt_sarray_ptr>(
      RequestVirtualArray(cinfo, poolId, preZero, false, samplesPerRow, rowCount));
}

jvirt_barray_ptr RequestVirtualBlockArray(j_common_ptr cinfo, int poolId, boolean preZero,
                                          JDIMENSION blocksPerRow, JDIMENSION rowCount, JDIMENSION) {
  return reinterpret_cast<jvirt_barray_ptr>(
      RequestVirtualArray(cinfo, poolId, preZero, true, blocksPerRow, rowCount));
}

std::size_t RowBytesOf(const JpegVirtualArray* array) {
  return array->blocks ? std::size_t{array->unitsPerRow} * sizeof(JBLOCK) : SampleRowBytes(array->unitsPerRow);
}

// How the rows of an array are cut into chunks, each behind its link in the state's
// chunk list.
RowBlockLayout LayoutOf(const JpegVirtualArray* array) {
  return RowBlockLayout::Of(RoundUp(RowBytesOf(array)), kJpegArrayChunkBytes, kBlockAlignment);
}

// The budget bytes of an array's rows and row pointers.
std::size_t ArrayBytes(const JpegVirtualArray* array) {
  return LayoutOf(array).TotalFor(array->rowCount) + std::size_t{array->rowCount} * sizeof(void*);
}

// The rows of an array in blocks laid out by LayoutOf (one row at least), each block
// linked into the state's chunk list; the row pointers go in the image pool.
void AllocateArrayRows(j_common_ptr cinfo, JpegVirtualArray* array) {
  JpegMemoryState* state = StateOf(cinfo);
  const RowBlockLayout layout = LayoutOf(array);
  array->rows = static_cast<void**>(AllocateInPool(cinfo, JPOOL_IMAGE, std::size_t{array->rowCount} * sizeof(void*)));
  for (JDIMENSION first = 0; first < array->rowCount; first += layout.rowsPerBlock) {
    JDIMENSION rows = array->rowCount - first < layout.rowsPerBlock ? array->rowCount - first : layout.rowsPerBlock;
    CapsResult failure = CERR_OK;
    void* raw = state->budget->Allocate(layout.BytesFor(rows), &failure);
    if (!raw) FailJpeg(cinfo, failure);
    auto* chunk = static_cast<JpegPoolBlock*>(raw);
    chunk->next = state->arrayChunks;
    state->arrayChunks = chunk;
    char* base = static_cast<char*>(raw) + kBlockAlignment;
    for (JDIMENSION row = 0; row < rows; ++row) array->rows[first + row] = base + layout.rowBytes * row;
  }
}

void RealizeVirtualArrays(j_common_ptr cinfo) {
  JpegMemoryState* state = StateOf(cinfo);
  // All or nothing: the whole-image buffers of a large image are refused before any is taken.
  std::size_t total = 0;
  for (const JpegVirtualArray* array = state->virtualArrays; array; array = array->next) {
    if (array->rows) continue;
    std::size_t rowBytes = RoundUp(RowBytesOf(array)) + sizeof(void*);
    if (total > SIZE_MAX / 8 || (array->rowCount && rowBytes > (SIZE_MAX / 8 - total) / array->rowCount)) {
      FailJpeg(cinfo, CERR_MEMORY_LIMIT_EXCEEDED);
    }
    total += ArrayBytes(array);
  }
  if (!state->budget->CanTake(total)) FailJpeg(cinfo, CERR_MEMORY_LIMIT_EXCEEDED);
  for (JpegVirtualArray* array = state->virtualArrays; array; array = array->next) {
    if (!array->rows) AllocateArrayRows(cinfo, array);
  }
}

void** AccessVirtualArray(j_common_ptr cinfo, JpegVirtualArray* array, JDIMENSION startRow, JDIMENSION rowCount) {
  if (!array->rows || startRow > array->rowCount || rowCount > array->rowCount - startRow) {
    cinfo->err->msg_code = JERR_BAD_VIRTUAL_ACCESS;
    FailJpeg(cinfo, CERR_CORRUPT_DATA);
  }
  if (array->preZero && startRow + rowCount > array->zeroedRows) {
    std::size_t rowBytes = RowBytesOf(array);
    for (JDIMENSION row = array->zeroedRows; row < startRow + rowCount; ++row) std::memset(array->rows[row], 0, rowBytes);
    array->zeroedRows = startRow + rowCount;
  }
  return array->rows + startRow;
}

JSAMPARRAY AccessVirtualSampleArray(j_common_ptr cinfo, jvirt_sarray_ptr array, JDIMENSION startRow,
                                    JDIMENSION rowCount, boolean) {
  return reinterpret_cast<JSAMPARRAY>(
      AccessVirtualArray(cinfo, reinterpret_cast<JpegVirtualArray*>(array), startRow, rowCount));
}

JBLOCKARRAY AccessVirtualBlockArray(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                                    JDIMENSION rowCount, boolean) {
  return reinterpret_cast<JBLOCKARRAY>(
      AccessVirtualArray(cinfo, reinterpret_cast<JpegVirtualArray*>(array), startRow, rowCount));
}

void FreeOwnPool(JpegMemoryState* state, int poolId) {
  if (poolId == JPOOL_IMAGE) {
    state->virtualArrays = nullptr;
    while (!ReleaseJpegArrayChunk(state)) {
    }
  }
  for (JpegPoolBlock* block = state->pools[poolId]; block;) {
    JpegPoolBlock* next = block->next;
    state->budget->Free(block);
    block = next;
  }
  state->pools[poolId] = nullptr;
}

void FreePool(j_common_ptr cinfo, int poolId) {
  if (poolId < 0 || poolId >= JPOOL_NUMPOOLS) {
    cinfo->err->msg_code = JERR_BAD_POOL_ID;
    FailJpeg(cinfo, CERR_CORRUPT_DATA);
  }
  JpegMemoryState* state = StateOf(cinfo);
  FreeOwnPool(state, poolId);
  state->libraryFreePool(cinfo, poolId);
}

void SelfDestruct(j_common_ptr cinfo) {
  JpegMemoryState* state = StateOf(cinfo);
  for (int pool = JPOOL_NUMPOOLS - 1; pool >= JPOOL_PERMANENT; --pool) FreeOwnPool(state, pool);
  cinfo->client_data = nullptr;
  state->librarySelfDestruct(cinfo);
}

}  // namespace

bool ReleaseJpegArrayChunk(JpegMemoryState* state) {
  JpegPoolBlock* chunk = state->arrayChunks;
  if (!chunk) return true;
  state->arrayChunks = chunk->next;
  state->budget->Free(chunk);
  return state->arrayChunks == nullptr;
}

void InstallJpegMemoryManager(j_common_ptr cinfo, JpegMemoryState* state, MemoryBudget* budget) {
  state->budget = budget;
  state->libraryFreePool = cinfo->mem->free_pool;
  state->librarySelfDestruct = cinfo->mem->self_destruct;
  cinfo->client_data = state;
  jpeg_memory_mgr* mem = cinfo->mem;
  mem->alloc_small = AllocSmall;
  mem->alloc_large = AllocSmall;
  mem->alloc_sarray = AllocSampleArray;
  mem->alloc_barray = AllocBlockArray;
  mem->request_virt_sarray = RequestVirtualSampleArray;
  mem->request_virt_barray = RequestVirtualBlockArray;
  mem->realize_virt_arrays = RealizeVirtualArrays;
  mem->access_virt_sarray = AccessVirtualSampleArray;
  mem->access_virt_barray = AccessVirtualBlockArray;
  mem->free_pool = FreePool;
  mem->self_destruct = SelfDestruct;
}

}  // namespace caps
