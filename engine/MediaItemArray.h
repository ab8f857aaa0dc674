// The media list: a growable array of MediaItem records that owns them.
#pragma once

#include "engine/MediaItem.h"

class MediaItemArray {
 public:
  MediaItemArray() = default;
  ~MediaItemArray();
  MediaItemArray(const MediaItemArray&) = delete;
  MediaItemArray& operator=(const MediaItemArray&) = delete;

  // Appends a new item holding copies of both texts (a null pre-rendered path is
  // copied as empty). False with the array unchanged when `path` is null, a text is
  // longer than kMediaPathMaxUnits, or memory for the block or the record runs out.
  // The block starts at 64 slots and doubles when full.
  bool Add(LPCWSTR path, LPCWSTR prerenderedPath, LONG width, LONG height, MediaType type, BYTE playable);
  // The item at `index`; false without an out pointer or block, or for an index that
  // is negative or not below `count`.
  bool GetAt(LONG index, MediaItem** item) const;
  // Frees one item and moves the later ones down one slot.
  bool RemoveAt(LONG index);
  // Frees every item; the block stays for the next load.
  void Clear();

  MediaItem** items = nullptr;  // null until the first add
  LONG count = 0;
  DWORD capacity = 0;
};
