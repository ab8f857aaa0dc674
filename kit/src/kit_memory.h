// Blocks from the registered memory hooks, aligned for the SIMD code of libjpeg-turbo.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace caps {

// Every block starts on a multiple of this many bytes.
constexpr std::size_t kBlockAlignment = 32;

// A block of `size` bytes from the hook, zeroed when asked; null when the hook has
// none or the size cannot be expressed to it.
void* KitAllocate(std::size_t size, bool zeroed = false);
// Gives a block back to the hook that gave it; null does nothing.
void KitFree(void* block);
// The size that KitAllocate was asked for.
std::size_t KitBlockSize(const void* block);

// Blocks of exactly these sizes (the codecs' row and coefficient blocks) are kept
// when freed, up to kReusedBlocksCap bytes in all, and handed out again by
// KitAllocate instead of going back to the hook. Giving a large block back to the
// C library at once can make it return tens of megabytes to the system inside that
// one call; held blocks spare the steps that free them that cost. Held blocks stay
// until the hooks change or an allocation fails for want of memory.
constexpr std::size_t kReusedRowBlockBytes = 1u << 20;
constexpr std::size_t kReusedChunkBytes = 2u << 20;
constexpr std::size_t kReusedBlocksCap = 64u << 20;
constexpr bool IsReusedBlockSize(std::size_t size) {
  return size == kReusedRowBlockBytes || size == kReusedChunkBytes;
}
// Gives every held block back to the hook; true when there was one.
bool KitReleaseHeldBlocks();

// Kit objects live in hook memory too.
template <class T, class... Args>
T* KitNew(Args&&... args) {
  void* block = KitAllocate(sizeof(T));
  return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void KitDelete(T* object) {
  if (object) {
    object->~T();
    KitFree(object);
  }
}

}  // namespace caps
