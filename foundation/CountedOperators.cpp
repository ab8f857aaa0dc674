// The program's global allocation and release functions, every form of them, over
// the counted fast heap. Inside libvistorel.so they bind to the library's own code
// only (the C++ runtime is linked in statically and nothing but the factory is
// exported), so the host's allocations are not counted and never mixed with ours.
#include <cstdint>
#include <new>

#include "foundation/CountedAllocation.h"

namespace {

// Blocks aligned beyond what the fast heap gives are cut from a larger block; the
// word before the aligned address points back at the block to release.
constexpr std::size_t kHeapAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* AlignedAlloc(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (align <= kHeapAlignment) return CountedAlloc(size);
  if (size > SIZE_MAX - align) return nullptr;
  void* block = CountedAlloc(size + align);
  if (!block) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
  auto* aligned = reinterpret_cast<void**>((start + align - 1) & ~(align - 1));
  aligned[-1] = block;
  return aligned;
}

void AlignedFree(void* pointer, std::align_val_t alignment) {
  if (!pointer) return;
  if (static_cast<std::size_t>(alignment) <= kHeapAlignment) {
    CountedFree(pointer);
    return;
  }
  CountedFree(static_cast<void**>(pointer)[-1]);
}

// The standard's loop: ask the new-handler for memory until there is some or
// there is no handler left, then throw.
template <typename Allocate>
void* AllocateOrThrow(Allocate allocate) {
  for (;;) {
    if (void* block = allocate()) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow([size] { return CountedAlloc(size); });
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow([size, alignment] { return AlignedAlloc(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AlignedAlloc(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AlignedAlloc(size, alignment);
}

void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }

void operator delete(void* pointer, std::align_val_t alignment) noexcept {
  AlignedFree(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment) noexcept {
  AlignedFree(pointer, alignment);
}
void operator delete(void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  AlignedFree(pointer, alignment);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  AlignedFree(pointer, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  AlignedFree(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  AlignedFree(pointer, alignment);
}
