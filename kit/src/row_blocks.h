// The rows of a picture in budget memory, held in blocks of at most about
// kRowBlockBytes, so that they can be given back a block at a time (a step each)
// instead of all at once. A block of several rows takes all of kRowBlockBytes, so
// that the kit can reuse it; a shorter last block only what its rows need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit_memory.h"
#include "memory_budget.h"

namespace caps {

constexpr std::size_t kRowBlockBytes = kReusedRowBlockBytes;

class RowBlocks {
 public:
  RowBlocks() = default;
  RowBlocks(const RowBlocks&) = delete;
  RowBlocks& operator=(const RowBlocks&) = delete;
  ~RowBlocks() { Release(); }

  // Room for `rows` rows of `rowBytes` bytes, all or nothing (CERR_MEMORY_LIMIT_EXCEEDED
  // before any block is taken when the budget cannot hold them).
  CapsResult Allocate(MemoryBudget& budget, std::size_t rowBytes, std::uint32_t rows);

  std::uint8_t* Row(std::uint32_t row) const {
    return blocks_[row / rowsPerBlock_] + (row % rowsPerBlock_) * rowBytes_;
  }

  // Gives back the last block held; true when none is left.
  bool ReleaseBlock();
  void Release();

 private:
  MemoryBudget* budget_ = nullptr;
  BudgetArray<std::uint8_t*> blocks_;
  std::size_t held_ = 0;  // blocks [0, held_) are allocated
  std::size_t rowBytes_ = 0;
  std::uint32_t rowsPerBlock_ = 1;
};

}  // namespace caps
