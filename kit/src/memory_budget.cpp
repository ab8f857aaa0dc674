/*
 * Charges a block's requested size once its allocation succeeds and takes it off again on free.
 */
#include "memory_budget.h"

#include "kit_memory.h"

namespace caps {

void* MemoryBudget::Allocate(std::size_t size, CapsResult* failure, bool zeroed) {
  // Subtracting cannot wrap while used_ stays within limit_; `used_ + size` could.
  if (size > limit_ - used_) {
    *failure = CERR_MEMORY_LIMIT_EXCEEDED;
    return nullptr;
  }
  void* block = KitAllocate(size, zeroed);
  if (!block) {
    *failure = CERR_MEMORY_ALLOCATION_FAILED;
    return nullptr;
  }
  used_ += size;
  return block;
}

void MemoryBudget::Free(void* block) {
  if (!block) return;
  used_ -= KitBlockSize(block);
  KitFree(block);
}

}  // namespace caps
