// The fast heap: blocks with a header that holds a marker word and the size asked
// for, so that the size reported is the size requested and a block from anywhere
// else is caught before it can corrupt anything. Small blocks come from the C heap;
// large ones get a mapping of their own.
#include "host/fast_heap.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

// The address sanitizer's builds carry its leak checker.
#if defined(__SANITIZE_ADDRESS__)
#define FAST_HEAP_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define FAST_HEAP_LEAK_CHECKER 1
#endif
#endif
#if FAST_HEAP_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "allocation_failure.h"

namespace {

constexpr std::uint64_t kMagic = 0x5041454854534146ull;  // "FASTHEAP" in memory

// Blocks of at least this size are mapped on their own and unmapped whole when
// freed, whatever the C heap's settings. Left to the C heap, they would lie on its
// main heap once its dynamic mapping threshold has risen (it rises with every mapped
// block freed), and the one free that lets the top of that heap go would hand tens of
// megabytes back to the system in a single call.
constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;

struct alignas(alignof(std::max_align_t)) BlockHeader {
  std::uint64_t magic;
  std::uint64_t size;
};

[[noreturn]] void Abort(const char* operation, const char* problem) {
  const char* parts[] = {"fast heap: ", operation, ": ", problem, "\n"};
  for (const char* part : parts) {
    const ssize_t ignored = ::write(STDERR_FILENO, part, std::strlen(part));
    (void)ignored;
  }
  std::abort();
}

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

bool IsMapped(std::size_t size) { return size >= kMappedBlockBytes; }

// The length of a mapped block's mapping: header and block, in whole pages.
std::size_t MappingLength(std::size_t size) {
  return (sizeof(BlockHeader) + size + PageSize() - 1) & ~(PageSize() - 1);
}

// What the sanitizers are told of a mapped block while it lives: the address
// sanitizer reports a use of the bytes past its end as it does past a block of the C
// heap, and the leak checker looks for pointers in it as it does in the C heap's
// blocks (a mapping of our own is no block of its heap, and the blocks that only a
// mapped block points at would otherwise pass for leaked).
void AnnounceMapping(BlockHeader* header, std::size_t size) {
  char* end = reinterpret_cast<char*>(header + 1) + size;
  ASAN_POISON_MEMORY_REGION(end, reinterpret_cast<char*>(header) + MappingLength(size) - end);
#if FAST_HEAP_LEAK_CHECKER
  __lsan_register_root_region(header, MappingLength(size));
#endif
}

void WithdrawMapping(BlockHeader* header, std::size_t size) {
  char* end = reinterpret_cast<char*>(header + 1) + size;
  ASAN_UNPOISON_MEMORY_REGION(end, reinterpret_cast<char*>(header) + MappingLength(size) - end);
#if FAST_HEAP_LEAK_CHECKER
  __lsan_unregister_root_region(header, MappingLength(size));
#endif
}

// A freed mapped block has no pages left to read its header from. A header at the
// start of a page may be one: its page is looked up before it is read.
bool Readable(const BlockHeader* header) {
  const auto address = reinterpret_cast<std::uintptr_t>(header);
  if (address % PageSize() != 0) return true;
  unsigned char residence = 0;
  return mincore(const_cast<BlockHeader*>(header), PageSize(), &residence) == 0;
}

BlockHeader* HeaderOf(void* block, const char* operation) {
  if (!block) Abort(operation, "null block");
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (!Readable(header) || header->magic != kMagic) Abort(operation, "block not from the fast heap or already freed");
  return header;
}

bool TooLarge(std::size_t size) { return size > SIZE_MAX - sizeof(BlockHeader) - kMappedBlockBytes; }

// Room for a block of `size` bytes with its header, not yet marked; null when there is none.
BlockHeader* Take(std::size_t size) {
  if (!IsMapped(size)) return static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  void* mapping = mmap(nullptr, MappingLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* header = static_cast<BlockHeader*>(mapping);
  AnnounceMapping(header, size);
  return header;
}

void Give(BlockHeader* header) {
  const std::size_t size = header->size;
  header->magic = 0;  // a second release of the block no longer passes as live
  if (!IsMapped(size)) {
    std::free(header);
    return;
  }
  WithdrawMapping(header, size);
  munmap(header, MappingLength(size));
}

// Resizes the room of a block that stays on the same side of the mapping threshold.
BlockHeader* Resize(BlockHeader* header, std::size_t size) {
  const std::size_t oldSize = header->size;
  if (!IsMapped(size)) return static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  WithdrawMapping(header, oldSize);
  void* moved = mremap(header, MappingLength(oldSize), MappingLength(size), MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) {
    AnnounceMapping(header, oldSize);
    return nullptr;
  }
  auto* resized = static_cast<BlockHeader*>(moved);
  AnnounceMapping(resized, size);
  return resized;
}

}  // namespace

extern "C" {

void* fast_malloc(std::size_t size) {
  if (TooLarge(size) || host::AllocationShouldFail()) return nullptr;
  BlockHeader* header = Take(size);
  if (!header) return nullptr;
  header->magic = kMagic;
  header->size = size;
  return header + 1;
}

void fast_free(void* block) {
  if (!block) return;
  Give(HeaderOf(block, "fast_free"));
}

void* fast_realloc(void* block, std::size_t size) {
  if (!block) return fast_malloc(size);
  BlockHeader* header = HeaderOf(block, "fast_realloc");
  if (TooLarge(size) || host::AllocationShouldFail()) return nullptr;
  BlockHeader* moved = nullptr;
  if (IsMapped(size) == IsMapped(header->size)) {
    moved = Resize(header, size);
  } else {
    // Across the threshold: the block moves between the C heap and a mapping.
    moved = Take(size);
    if (moved) {
      std::memcpy(moved + 1, header + 1, std::min<std::size_t>(size, header->size));
      moved->magic = kMagic;
      Give(header);
    }
  }
  if (!moved) return nullptr;
  moved->size = size;
  return moved + 1;
}

std::size_t get_pointer_size(void* block) {
  return static_cast<std::size_t>(HeaderOf(block, "get_pointer_size")->size);
}

}  // extern "C"
