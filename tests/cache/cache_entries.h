// Image cache descriptors and entries for the tests of the cache and of its users:
// the sizes of a saved entry, a decoder's lookup request, a source file's last-write
// time, and an entry stored as another writer of the shared cache could store it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/FileCache.h"
#include "engine/ImageCacheEntry.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "support/temp_root.h"

namespace cache_test {

// An entry's sizes as the service saves them: level 0, limits 512 x 512.
inline ImageCacheInfo SavedSizes(DWORD sourceWidth, DWORD sourceHeight, DWORD cachedWidth, DWORD cachedHeight) {
  ImageCacheInfo info = {};
  info.limitWidth = 512;
  info.limitHeight = 512;
  info.sourceWidth = sourceWidth;
  info.sourceHeight = sourceHeight;
  info.cachedWidth = cachedWidth;
  info.cachedHeight = cachedHeight;
  return info;
}

// A decoder's lookup: the level given (0 in the service), limits 128 x 128.
inline ImageCacheInfo LookupRequest(LONG level = 0) {
  ImageCacheInfo info = {};
  info.qualityLevel = level;
  info.limitWidth = 128;
  info.limitHeight = 128;
  return info;
}

// The last-write time of a device file, read from the open file as the decoders read it.
inline FILETIME LastWriteTimeOf(LPCWSTR path) {
  FILETIME time{0, 0};
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
  return time;
}

// Stores, under the key of `path` and its file's last-write time, an entry with a
// well-formed header of `sizes` followed by `jpeg` (any bytes), through a store of its
// own that is closed again before the test's cacher starts its store.
inline void StoreEntry(LPCWSTR path, const ImageCacheInfo& sizes, const std::string& jpeg) {
  const ImageCacheEntryHeader header = MakeImageCacheEntryHeader(sizes, static_cast<DWORD>(jpeg.size()));
  std::string entry(reinterpret_cast<const char*>(&header), sizeof header);
  entry += jpeg;
  std::filesystem::create_directories(DiskPathOf(u"\\Application Data\\ZAV\\ZAV Album\\Cache"));
  FileCache store;
  ASSERT_TRUE(store.Init());
  ASSERT_TRUE(store.Push(path, LastWriteTimeOf(path), reinterpret_cast<const BYTE*>(entry.data()),
                         static_cast<DWORD>(entry.size())));
}

}  // namespace cache_test
