/*
 * Allocates, measures and frees length-prefixed UTF-16 strings. Callers hold a pointer to the
 * first unit, while the allocation starts four bytes earlier at the byte length, so the length is
 * read and the block released by stepping back over that header. An atomic count rises with each
 * allocation and falls with each free, which lets tests look for leaks.
 */
#include "platform/bstr.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The block of a BSTR: the byte length, then the units and their terminator.
constexpr std::size_t kHeaderBytes = sizeof(std::uint32_t);
// The longest text whose byte length still fits the 32-bit length word.
constexpr UINT kMaxUnits = (0xFFFFFFFFu - kHeaderBytes - sizeof(OLECHAR)) / sizeof(OLECHAR);

std::atomic<std::size_t> g_liveStrings{0};

std::uint32_t* HeaderOf(BSTR text) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kHeaderBytes);
}

}  // namespace

// The given length rules, so zeros inside the text are kept. Three units take 4 + 6 + 2 = 12
// bytes, and the result points 4 bytes into them. A null text gives a zero-filled string of that
// length.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxUnits) return nullptr;
  const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  auto* block = static_cast<char*>(std::malloc(kHeaderBytes + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const auto byteLength = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &byteLength, kHeaderBytes);
  auto* units = reinterpret_cast<OLECHAR*>(block + kHeaderBytes);
  if (text) {
    std::memcpy(units, text, bytes);
  } else {
    std::memset(units, 0, bytes);
  }
  units[length] = 0;
  g_liveStrings.fetch_add(1, std::memory_order_relaxed);
  return units;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  // Checked while the length is still a size_t; the cast below would otherwise turn 2^32 + 1 units
  // into 1.
  if (length > kMaxUnits) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
  if (!text) return;
  std::free(HeaderOf(text));
  g_liveStrings.fetch_sub(1, std::memory_order_relaxed);
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t byteLength;
  std::memcpy(&byteLength, HeaderOf(text), kHeaderBytes);
  // The header counts bytes, so 6 means three units; the terminator is not included.
  return byteLength / sizeof(OLECHAR);
}

namespace platform::testing {

std::size_t LiveBstrCount() { return g_liveStrings.load(std::memory_order_relaxed); }

}  // namespace platform::testing
