#include "engine/caps/MemoryHooks.h"

#include <cstring>
#include <exception>

#include "caps/caps_memory.h"
#include "engine/caps/ErrorLocation.h"
#include "foundation/CountedAllocation.h"

void* CapsMemAlloc(std::uint32_t n) {
  // The block also holds the zeroed 32-bit word that starts at n rounded down to a
  // multiple of 4, so the kit's terminator write stays inside it.
  const std::uint64_t wordOffset = n & ~std::uint32_t{3};
  const std::uint64_t blockSize = wordOffset + 4;
  if (blockSize > 0xFFFFFFFFu) return nullptr;
  try {
    void* block = CountedAlloc(static_cast<std::size_t>(blockSize));
    if (block != nullptr) std::memset(static_cast<unsigned char*>(block) + wordOffset, 0, 4);
    return block;
  } catch (const std::exception&) {
    CODEC_LOG_VALUE(n, kBufferSource);
    return nullptr;
  }
}

void CapsMemFree(void* block) {
  if (block != nullptr) CountedFree(block);
}

// Registering the hooks again makes the kit give its held blocks back through them.
void CapsReleaseKitHeldBlocks() { CapsSetMemoryHooks(CapsMemAlloc, CapsMemFree); }

namespace {

// The kit takes its memory through the hooks from the moment the service is loaded
// until it is unloaded.
struct MemoryHookRegistration {
  MemoryHookRegistration() { CapsSetMemoryHooks(CapsMemAlloc, CapsMemFree); }
  ~MemoryHookRegistration() { CapsSetMemoryHooks(nullptr, nullptr); }
};

const MemoryHookRegistration g_memoryHookRegistration;

}  // namespace
