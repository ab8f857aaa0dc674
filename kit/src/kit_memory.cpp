#include "kit_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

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

// A held block keeps its header; its first bytes link it to the next held block of its size.
struct HeldBlock {
  HeldBlock* next;
};

// Freed blocks of the reused sizes, one list per size, all from the current free hook.
class HeldBlocks {
 public:
  // A held block of `size` bytes, or null.
  void* Take(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeldBlock*& list = ListOf(size);
    HeldBlock* block = list;
    if (!block) return nullptr;
    list = block->next;
    bytes_ -= size + kOverhead;
    return block;
  }

  // Keeps the block when there is room under the cap. When there is none, a held
  // block of the same size at a lower address makes way for it: the C library
  // returns memory to the system when a free reaches the top of its heap, so the
  // highest blocks are the ones worth holding. Returns the block to give back, or null.
  void* Keep(void* block) {
    const std::size_t size = HeaderOf(block)->size;
    std::lock_guard<std::mutex> lock(mutex_);
    HeldBlock*& list = ListOf(size);
    if (bytes_ + size + kOverhead > kReusedBlocksCap) {
      auto address = [](const void* held) { return reinterpret_cast<std::uintptr_t>(held); };
      HeldBlock** lowest = nullptr;
      for (HeldBlock** at = &list; *at; at = &(*at)->next)
        if (!lowest || address(*at) < address(*lowest)) lowest = at;
      if (!lowest || address(*lowest) > address(block)) return block;
      HeldBlock* evicted = *lowest;
      *lowest = evicted->next;
      list = new (block) HeldBlock{list};
      return evicted;
    }
    list = new (block) HeldBlock{list};
    bytes_ += size + kOverhead;
    return nullptr;
  }

  // Gives every held block to `free`; true when there was one. Under the lock, so
  // that a hook change cannot slip between the flush and the switch.
  template <class Then>
  bool ReleaseAll(CapsFreeHook free, Then then) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool released = false;
    for (HeldBlock** list : {&rowBlocks_, &chunks_}) {
      while (HeldBlock* block = *list) {
        *list = block->next;
        free(HeaderOf(block)->hookBlock);
        released = true;
      }
    }
    bytes_ = 0;
    then();
    return released;
  }

 private:
  HeldBlock*& ListOf(std::size_t size) { return size == kReusedChunkBytes ? chunks_ : rowBlocks_; }

  std::mutex mutex_;
  HeldBlock* rowBlocks_ = nullptr;
  HeldBlock* chunks_ = nullptr;
  std::size_t bytes_ = 0;
};

// Never destroyed: blocks may be freed while static objects are torn down.
HeldBlocks& Held() {
  static HeldBlocks* held = new HeldBlocks;
  return *held;
}

void* AllocateFromHook(std::size_t size) {
  return allocHook.load(std::memory_order_acquire)(static_cast<std::uint32_t>(size + kOverhead));
}

}  // namespace

void* KitAllocate(std::size_t size, bool zeroed) {
  if (size > UINT32_MAX - kOverhead) return nullptr;
  if (IsReusedBlockSize(size)) {
    if (void* block = Held().Take(size)) {
      if (zeroed) std::memset(block, 0, size);
      return block;
    }
  }
  void* hookBlock = AllocateFromHook(size);
  if (!hookBlock && KitReleaseHeldBlocks()) hookBlock = AllocateFromHook(size);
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
  if (IsReusedBlockSize(HeaderOf(block)->size) && !(block = Held().Keep(block))) return;
  freeHook.load(std::memory_order_acquire)(HeaderOf(block)->hookBlock);
}

std::size_t KitBlockSize(const void* block) { return HeaderOf(block)->size; }

bool KitReleaseHeldBlocks() {
  return Held().ReleaseAll(freeHook.load(std::memory_order_acquire), [] {});
}

}  // namespace caps

void CapsSetMemoryHooks(CapsAllocHook alloc, CapsFreeHook free) {
  if (!alloc || !free) {
    alloc = caps::DefaultAllocate;
    free = caps::DefaultFree;
  }
  // Held blocks came from the old hooks and go back to them.
  caps::Held().ReleaseAll(caps::freeHook.load(std::memory_order_acquire), [&] {
    caps::freeHook.store(free, std::memory_order_release);
    caps::allocHook.store(alloc, std::memory_order_release);
  });
}
