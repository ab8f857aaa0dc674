#include "kit_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "caps/caps_memory.h"

namespace caps {
namespace {

void* DefaultAllocate(std::uint32_t size) { return std::malloc(size); }
void DefaultFree(void* block) { std::free(block); }

std::atomic<CapsAllocHook> allocHook{DefaultAllocate};
std::atomic<CapsFreeHook> freeHook{DefaultFree};

// Sits just below every block: where the hook's block starts and what was asked.
struct BlockHeader {
  void* hookBlock;
  std::size_t size;
};

constexpr std::size_t kOverhead = sizeof(BlockHeader) + kBlockAlignment;

BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                        sizeof(BlockHeader));
}

}  // namespace

void* KitAllocate(std::size_t size, bool zeroed) {
  if (size > UINT32_MAX - kOverhead) return nullptr;
  void* hookBlock = allocHook.load(std::memory_order_acquire)(static_cast<std::uint32_t>(size + kOverhead));
  if (!hookBlock) return nullptr;
  auto first = reinterpret_cast<std::uintptr_t>(hookBlock) + sizeof(BlockHeader);
  auto aligned = (first + kBlockAlignment - 1) & ~(std::uintptr_t{kBlockAlignment} - 1);
  void* block = reinterpret_cast<void*>(aligned);
  *HeaderOf(block) = BlockHeader{hookBlock, size};
  if (zeroed) std::memset(block, 0, size);
  return block;
}

void KitFree(void* block) {
  if (!block) return;
  freeHook.load(std::memory_order_acquire)(HeaderOf(block)->hookBlock);
}

std::size_t KitBlockSize(const void* block) { return HeaderOf(block)->size; }

}  // namespace caps

void CapsSetMemoryHooks(CapsAllocHook alloc, CapsFreeHook free) {
  if (!alloc || !free) {
    alloc = caps::DefaultAllocate;
    free = caps::DefaultFree;
  }
  caps::freeHook.store(free, std::memory_order_release);
  caps::allocHook.store(alloc, std::memory_order_release);
}
