#include "foundation/BStringData.h"

#include <cstring>
#include <limits>

#include "foundation/CountedAllocation.h"

namespace {

constexpr std::int32_t kSmallestCapacity = 8;

// 8 below 8, else the smallest power of two above n. Past the largest power that
// fits a signed 32-bit number, n + 1: the n units and the terminator.
std::int32_t CapacityFor(std::int32_t n) {
  if (n < kSmallestCapacity) return kSmallestCapacity;
  std::int64_t capacity = kSmallestCapacity;
  while (capacity <= n) capacity *= 2;
  return capacity > std::numeric_limits<std::int32_t>::max() ? n + 1 : static_cast<std::int32_t>(capacity);
}

std::size_t BytesFor(std::int32_t units) { return static_cast<std::size_t>(units) * sizeof(WCHAR); }

}  // namespace

int BStringData::Grow(std::int32_t n) {
  // n + 1 units must be countable.
  if (length < 0 || capacity < length || n <= 0 || n == std::numeric_limits<std::int32_t>::max()) return -1;
  if (n < capacity) return 0;
  const std::int32_t wanted = CapacityFor(n);
  if (wanted <= capacity) return 0;

  WCHAR* block = nullptr;
  std::int32_t installed = wanted;
  // Resizing in place; when the full size cannot be had, the tightest that holds n.
  auto resizeInPlace = [&] {
    block = static_cast<WCHAR*>(CountedRealloc(text, BytesFor(wanted)));
    if (!block) {
      block = static_cast<WCHAR*>(CountedRealloc(text, BytesFor(n + 1)));
      installed = n + 1;
    }
  };
  if (text && capacity >= 1) {
    // A text that fills more than 7/8 of its block is resized in place; a shorter
    // one is copied into a fresh block.
    if (7 * static_cast<std::int64_t>(capacity) < 8 * static_cast<std::int64_t>(length)) {
      resizeInPlace();
    } else {
      block = static_cast<WCHAR*>(CountedAlloc(BytesFor(wanted)));
      if (block) {
        std::memcpy(block, text, BytesFor(length));
        CountedFree(text);
      } else {
        resizeInPlace();
      }
    }
  } else {
    block = static_cast<WCHAR*>(CountedAlloc(BytesFor(wanted)));
  }
  if (!block) return -1;

  text = block;
  capacity = installed;
  text[length] = 0;
  return 0;
}

int BStringData::Assign(const BStringData* source) {
  if (!source || !source->text || source->length < 0) return -1;
  if (source->length > 0) {
    if (Grow(source->length) != 0) return -1;
    std::memcpy(text, source->text, BytesFor(source->length));
  } else if (!text || length < 0 || capacity < length || capacity == 0) {
    return -1;
  }
  text[source->length] = 0;
  length = source->length;
  return 0;
}
