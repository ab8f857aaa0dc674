// The memory of one render or encode: hook blocks counted against a limit, so that
// an image that needs too much fails before the memory is taken.
#pragma once

#include <cstddef>

#include "caps/caps_types.h"

namespace caps {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t limit = CAPS_MAX_DECODE_MEMORY) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // A block of `size` bytes, or null with *failure set to CERR_MEMORY_LIMIT_EXCEEDED
  // (over the limit) or CERR_MEMORY_ALLOCATION_FAILED (the hook had none).
  void* Allocate(std::size_t size, CapsResult* failure, bool zeroed = false);
  // Gives back a block of this budget; null does nothing.
  void Free(void* block);

  std::size_t Used() const { return used_; }
  // Whether `size` more bytes stay within the limit.
  bool CanTake(std::size_t size) const { return size <= limit_ - used_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
};

// An array of trivially copyable elements in budget memory, freed with the object.
template <class T>
class BudgetArray {
 public:
  BudgetArray() = default;
  BudgetArray(const BudgetArray&) = delete;
  BudgetArray& operator=(const BudgetArray&) = delete;
  ~BudgetArray() { Release(); }

  // Makes room for `count` elements; the old ones are dropped.
  CapsResult Allocate(MemoryBudget& budget, std::size_t count, bool zeroed = false) {
    Release();
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) return CERR_MEMORY_LIMIT_EXCEEDED;
    CapsResult failure = CERR_OK;
    data_ = static_cast<T*>(budget.Allocate(count * sizeof(T), &failure, zeroed));
    if (!data_) return failure;
    budget_ = &budget;
    count_ = count;
    return CERR_OK;
  }

  void Release() {
    if (budget_) budget_->Free(data_);
    data_ = nullptr;
    count_ = 0;
    budget_ = nullptr;
  }

  T* data() const { return data_; }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t index) const { return data_[index]; }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
  MemoryBudget* budget_ = nullptr;
};

}  // namespace caps
