/*
 * Keeps the media list as a block of pointers, each to a separately allocated record that the
 * array frees. Growing or removing moves only pointers, so a record keeps its address until
 * RemoveAt, Clear or the destructor frees it. The slots below count hold the live records.
 */
#include "engine/MediaItemArray.h"

#include <cstring>

#include "foundation/CountedAllocation.h"
#include "platform/wide.h"

namespace {

constexpr DWORD kFirstBlockSlots = 64;

// Copies a text of at most kMediaPathMaxUnits units with its terminator.
void CopyPath(WCHAR (&field)[MAX_PATH], LPCWSTR text) {
  const std::size_t units = wcslen(text);
  std::memcpy(field, text, units * sizeof(WCHAR));
  field[units] = 0;
}

}  // namespace

MediaItemArray::~MediaItemArray() {
  Clear();
  CountedFree(items);
}

bool MediaItemArray::Add(LPCWSTR path, LPCWSTR prerenderedPath, LONG width, LONG height, MediaType type,
                         BYTE playable) {
  if (!path) return false;
  if (!prerenderedPath) prerenderedPath = u"";
  // Checked before anything is allocated, because CopyPath copies without a bound and relies on
  // the text and its terminator fitting the field.
  if (wcslen(path) > kMediaPathMaxUnits || wcslen(prerenderedPath) > kMediaPathMaxUnits) return false;

  if (!items) {
    items = static_cast<MediaItem**>(CountedAlloc(kFirstBlockSlots * sizeof(MediaItem*)));
    if (!items) return false;
    capacity = kFirstBlockSlots;
  }
  // The 65th item finds 64 slots full and doubles the block to 128. The old block is freed only
  // after its pointers are copied, so a failed allocation leaves the list intact.
  if (static_cast<DWORD>(count) >= capacity) {
    if (capacity > 0x7FFFFFFFu / sizeof(MediaItem*)) return false;  // a doubled block would not fit 32 bits
    const DWORD doubled = capacity * 2;
    auto* grown = static_cast<MediaItem**>(CountedAlloc(doubled * sizeof(MediaItem*)));
    if (!grown) return false;
    std::memset(grown, 0, doubled * sizeof(MediaItem*));
    std::memcpy(grown, items, capacity * sizeof(MediaItem*));
    CountedFree(items);
    items = grown;
    capacity = doubled;
  }

  auto* item = static_cast<MediaItem*>(CountedAlloc(sizeof(MediaItem)));
  if (!item) return false;
  CopyPath(item->path, path);
  CopyPath(item->prerenderedPath, prerenderedPath);
  item->width = width;
  item->height = height;
  item->type = type;
  item->playable = playable;
  // count rises only once the record is complete, so a failed allocation above leaves no
  // half-filled entry.
  items[count++] = item;
  return true;
}

bool MediaItemArray::GetAt(LONG index, MediaItem** item) const {
  if (!item || !items || index < 0 || index >= count) return false;
  *item = items[index];
  return true;
}

bool MediaItemArray::RemoveAt(LONG index) {
  if (!items || index < 0 || index >= count) return false;
  CountedFree(items[index]);
  // With 5 items, removing index 1 moves 3 pointers; removing the last one moves none.
  std::memmove(&items[index], &items[index + 1], static_cast<std::size_t>(count - index - 1) * sizeof(MediaItem*));
  // After the move the old last slot still repeats the pointer now one place lower, so it is
  // cleared.
  items[--count] = nullptr;
  return true;
}

void MediaItemArray::Clear() {
  for (LONG i = 0; i < count; ++i) {
    CountedFree(items[i]);
    items[i] = nullptr;
  }
  count = 0;
}
