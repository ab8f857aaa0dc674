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

// How rows are cut into blocks of `blockBytes`, each with `headerBytes` before its
// rows: a block of rowsPerBlock rows takes all of blockBytes when more than one row
// fits (so that the kit can reuse it), else its one row and the header; a shorter
// last block only what its rows need.
struct RowBlockLayout {
  static RowBlockLayout Of(std::size_t rowBytes, std::size_t blockBytes, std::size_t headerBytes = 0) {
    const std::size_t room = blockBytes - headerBytes;
    if (rowBytes > room / 2) return {rowBytes, 1, rowBytes + headerBytes, headerBytes};
    return {rowBytes, static_cast<std::uint32_t>(room / rowBytes), blockBytes, headerBytes};
  }

  std::size_t BytesFor(std::uint32_t rows) const {
    return rows == rowsPerBlock ? fullBlockBytes : rowBytes * rows + headerBytes;
  }
  std::size_t BlocksFor(std::uint32_t rows) const { return (std::size_t{rows} + rowsPerBlock - 1) / rowsPerBlock; }
  std::size_t TotalFor(std::uint32_t rows) const {
    const std::uint32_t rest = rows % rowsPerBlock;
    return std::size_t{rows / rowsPerBlock} * fullBlockBytes + (rest ? BytesFor(rest) : 0);
  }

  std::size_t rowBytes;
  std::uint32_t rowsPerBlock;
  std::size_t fullBlockBytes;
  std::size_t headerBytes;
};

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
