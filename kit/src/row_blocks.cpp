/*
 * Takes a picture's rows from the budget in blocks and gives them back from the last to the first.
 * `held_` counts the blocks taken, so a release after a partial allocation frees just those.
 */
#include "row_blocks.h"

namespace caps {

CapsResult RowBlocks::Allocate(MemoryBudget& budget, std::size_t rowBytes, std::uint32_t rows) {
  Release();
  if (rowBytes == 0 || rows == 0) return CERR_ILLEGAL_ARGUMENT;
  // Guards the size sums below against overflow, with a factor of 4 to spare.
  if (rowBytes > static_cast<std::size_t>(-1) / 4 / rows) return CERR_MEMORY_LIMIT_EXCEEDED;
  const RowBlockLayout layout = RowBlockLayout::Of(rowBytes, kRowBlockBytes);
  rowBytes_ = rowBytes;
  rowsPerBlock_ = layout.rowsPerBlock;
  const std::size_t blocks = layout.BlocksFor(rows);
  if (!budget.CanTake(layout.TotalFor(rows) + blocks * sizeof(void*))) return CERR_MEMORY_LIMIT_EXCEEDED;
  CapsResult result = blocks_.Allocate(budget, blocks);
  if (result != CERR_OK) return result;
  budget_ = &budget;
  for (std::uint32_t first = 0; first < rows; first += rowsPerBlock_) {
    // The last block may be shorter: 10 rows at 4 a block make 4, 4 and 2.
    const std::uint32_t count = rows - first < rowsPerBlock_ ? rows - first : rowsPerBlock_;
    blocks_[held_] = static_cast<std::uint8_t*>(budget.Allocate(layout.BytesFor(count), &result));
    if (!blocks_[held_]) {
      Release();
      return result;
    }
    ++held_;
  }
  return CERR_OK;
}

bool RowBlocks::ReleaseBlock() {
  if (held_ == 0) return true;
  --held_;
  budget_->Free(blocks_[held_]);
  blocks_[held_] = nullptr;
  return held_ == 0;
}

void RowBlocks::Release() {
  while (!ReleaseBlock()) {
  }
  blocks_.Release();
  budget_ = nullptr;
}

}  // namespace caps
