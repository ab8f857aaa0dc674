// Checks shared by the image cache tests: the consistency of a cache table and a
// few ways to build keys and tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "engine/FileCacheManager.h"
#include "engine/FileCacheTable.h"

namespace cache_test {

using file_cache_table::Table;

// A key of the cache's shape (32 hexadecimal digits) for a number.
inline std::u16string KeyFor(unsigned number) {
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", 0x01CA0000u, number * 2654435761u, number, 0x00020100u);
  return std::u16string(text, text + 32);
}

inline std::u16string KeyText(const char16_t* field) {
  std::u16string key;
  for (std::size_t i = 0; i < file_cache_table::kKeyUnits && field[i] != 0; ++i) key.push_back(field[i]);
  return key;
}

// A fresh table as a start resets it.
inline std::unique_ptr<Table> FreshTable(const SYSTEMTIME& lastTime = {}) {
  auto table = std::make_unique<Table>();
  table->header.slotSize = file_cache_table::kSlotSize;
  table->header.maxFileCount = file_cache_table::kMaxFileCount;
  table->header.lastTime = lastTime;
  return table;
}

// Everything the table operations keep true: the counts in range, the file table
// sorted, each slot in use named once in each table, keys and stamps agreeing with
// the slot table, stamps strictly newest first and the header's last stamp the newest.
inline void ExpectConsistent(const Table& table) {
  const DWORD total = table.header.totalFileCount;
  ASSERT_EQ(table.header.slotSize, file_cache_table::kSlotSize);
  ASSERT_EQ(table.header.maxFileCount, file_cache_table::kMaxFileCount);
  ASSERT_LE(total, table.header.maxFileCount);
  std::set<DWORD> fileSlots, timeSlots;
  for (DWORD i = 0; i < total; ++i) {
    const auto& file = table.files[i];
    ASSERT_LT(file.slot, total) << "file entry " << i;
    fileSlots.insert(file.slot);
    EXPECT_EQ(KeyText(file.key), KeyText(table.slots[file.slot].key)) << "file entry " << i;
    if (i > 0) {
      EXPECT_LT(FileCacheManager::FileTableCompare(table.files[i - 1].key, file.key), 0) << i;
    }

    const auto& time = table.times[i];
    ASSERT_LT(time.slot, total) << "time entry " << i;
    timeSlots.insert(time.slot);
    EXPECT_EQ(FileCacheManager::CompareSystemTime(&time.time, &table.slots[time.slot].time), 0) << i;
    if (i > 0) {
      EXPECT_GT(FileCacheManager::CompareSystemTime(&table.times[i - 1].time, &time.time), 0) << i;
    }
  }
  EXPECT_EQ(fileSlots.size(), total);
  EXPECT_EQ(timeSlots.size(), total);
  if (total > 0) {
    EXPECT_GE(FileCacheManager::CompareSystemTime(&table.header.lastTime, &table.times[0].time), 0);
  }
}

}  // namespace cache_test
