// The items of the media list as the decode scheduler reads them.
#pragma once

#include "engine/MediaItem.h"
#include "platform/types.h"

class IAlbumItemSource {
 public:
  virtual ~IAlbumItemSource() {}
  // The number of items.
  virtual DWORD GetCount() = 0;
  // Copies the item's path into `path` and gives its type; false for a bad index.
  virtual bool GetItemPath(LONG index, WCHAR path[MAX_PATH], MediaType* type) = 0;
  // The item's pre-rendered picture and the size the list records for it; false for a
  // bad index and for an item without a pre-rendered path or with a zero size.
  virtual bool GetItemCacheInfo(LONG index, WCHAR path[MAX_PATH], DWORD* width, DWORD* height) = 0;
};
