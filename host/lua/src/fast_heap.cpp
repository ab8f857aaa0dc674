// The fast heap: the C heap with a header before each block that holds a marker
// word and the size asked for, so that the size reported is the size requested
// and a block from anywhere else is caught before it can corrupt anything.
#include "host/fast_heap.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "allocation_failure.h"

namespace {

constexpr std::uint64_t kMagic = 0x5041454854534146ull;  // "FASTHEAP" in memory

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

BlockHeader* HeaderOf(void* block, const char* operation) {
  if (!block) Abort(operation, "null block");
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->magic != kMagic) Abort(operation, "block not from the fast heap or already freed");
  return header;
}

bool TooLarge(std::size_t size) { return size > SIZE_MAX - sizeof(BlockHeader); }

}  // namespace

extern "C" {

void* fast_malloc(std::size_t size) {
  if (TooLarge(size) || host::AllocationShouldFail()) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->magic = kMagic;
  header->size = size;
  return header + 1;
}

void fast_free(void* block) {
  if (!block) return;
  BlockHeader* header = HeaderOf(block, "fast_free");
  header->magic = 0;  // a second release of the block no longer passes as live
  std::free(header);
}

void* fast_realloc(void* block, std::size_t size) {
  if (!block) return fast_malloc(size);
  BlockHeader* header = HeaderOf(block, "fast_realloc");
  if (TooLarge(size) || host::AllocationShouldFail()) return nullptr;
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (!moved) return nullptr;
  moved->size = size;
  return moved + 1;
}

std::size_t get_pointer_size(void* block) {
  return static_cast<std::size_t>(HeaderOf(block, "get_pointer_size")->size);
}

}  // extern "C"
