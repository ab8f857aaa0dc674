// A fresh root with the cache folder, the logger and captured output, and helpers
// that store, read and inspect the cache's files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cache_keys.h"
#include "cache_table_checks.h"
#include "engine/FileCache.h"
#include "foundation/CountedAllocation.h"
#include "platform/files.h"
#include "support/logged_test.h"
#include "support/temp_root.h"

namespace cache_test {

constexpr char16_t kDataPath[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_C";
constexpr char16_t kTablePath[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_R";
constexpr char16_t kMarkerPath[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_L";

using cache_keys::PathFor;
using cache_keys::Pattern;
using cache_keys::TimeFor;

// Reads an entry with a block that the cache allocates; false when the read fails.
inline bool Read(FileCache& cache, unsigned number, std::vector<BYTE>* bytes) {
  BYTE* block = nullptr;
  DWORD size = 0;
  const bool read = cache.GetCacheDirect(PathFor(number).c_str(), TimeFor(number), &block, &size);
  if (read) bytes->assign(block, block + size);
  CountedFree(block);
  return read;
}

inline bool Push(FileCache& cache, unsigned number, const std::vector<BYTE>& bytes) {
  return cache.Push(PathFor(number).c_str(), TimeFor(number), bytes.data(), static_cast<DWORD>(bytes.size()));
}

// A fresh root with the logger set up on it and its output captured.
class LoggedCacheTest : public LoggedTest {};

// The same with the cache folder made.
class CacheTest : public LoggedCacheTest {
 protected:
  void SetUp() override {
    LoggedCacheTest::SetUp();
    std::u16string folder;
    for (const char16_t* part : {u"\\Application Data", u"\\ZAV", u"\\ZAV Album", u"\\Cache"}) {
      folder += part;
      CreateDirectoryW(folder.c_str(), nullptr);
    }
  }
};

// The table file as it stands on disk (the mapping writes through to it).
inline Table TableOnDisk() {
  const std::string bytes = ReadDeviceFile(kTablePath);
  Table table{};
  EXPECT_EQ(bytes.size(), sizeof(Table));
  std::memcpy(&table, bytes.data(), std::min(bytes.size(), sizeof(Table)));
  return table;
}

// Overwrites bytes of a cache file in place, the rest kept; a running cache's
// mapping of the table sees the change at once.
inline void Patch(std::u16string_view devicePath, std::size_t offset, const void* bytes, std::size_t size) {
  const int descriptor = open(DiskPathOf(devicePath).c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(pwrite(descriptor, bytes, size, static_cast<off_t>(offset)), static_cast<ssize_t>(size));
  close(descriptor);
}
inline void Truncate(std::u16string_view devicePath, std::size_t size) {
  ASSERT_EQ(truncate(DiskPathOf(devicePath).c_str(), static_cast<off_t>(size)), 0);
}

}  // namespace cache_test
