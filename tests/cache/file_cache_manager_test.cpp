// The cache table operations on a table in memory: sorted keys, least-recently-used
// eviction, strictly increasing stamps, version words, and damaged tables.
#include <cstring>
#include <vector>

#include "cache_fixture.h"
#include "engine/FileCacheManager.h"
#include "platform/clock.h"

namespace {

using cache_test::ExpectConsistent;
using cache_test::KeyFor;
using cache_test::KeyText;
using file_cache_table::Table;

// Seconds and milliseconds start at zero, so a test can state a stamp exactly: 1500 ms later reads
// as second 1, millisecond 500.
constexpr SYSTEMTIME kNoon{2024, 5, 3, 17, 12, 0, 0, 0};

// The fixture owns the table and attaches the manager to it, so a test can damage the memory
// directly and then call the manager on it. The clock moves only when a test moves it.
class FileCacheManagerTest : public cache_test::LoggedCacheTest {
 protected:
  void SetUp() override {
    LoggedCacheTest::SetUp();
    platform::testing::UseTestClock(1000, kNoon);
    // Attach gets a bare pointer, so the table must exist first and outlive its use by the
    // manager.
    table_ = cache_test::FreshTable(kNoon);
    manager_.Attach(table_.get());
  }
  void TearDown() override {
    // The test clock is set through free functions, not through this fixture, so it has to be
    // switched back here or it would stay in force after the test.
    platform::testing::UseRealClock();
    LoggedCacheTest::TearDown();
  }

  // Returns the slot the entry was given. A failed Add is reported with the key number but does
  // not stop the test.
  DWORD Add(unsigned number, DWORD size = 100) {
    DWORD slot = FileCacheManager::kNoSlot;
    EXPECT_TRUE(manager_.Add(KeyFor(number).c_str(), size, &slot)) << number;
    return slot;
  }
  // Gives kNoSlot for a key that is not in the table. The size is ignored, and a miss also writes
  // the "not found" log line, which matters to a test that counts it.
  DWORD SlotOf(unsigned number) {
    DWORD slot = FileCacheManager::kNoSlot;
    manager_.GetCacheSizeAndIndex(KeyFor(number).c_str(), &slot);
    return slot;
  }
  // Stores keys 0 to 93 in slots 0 to 93, one millisecond apart. Key 0 is then the oldest, at
  // times[93], and key 93 the newest, at times[0].
  void FillStore() {
    for (unsigned n = 0; n < file_cache_table::kMaxFileCount; ++n) {
      Add(n);
      platform::testing::AdvanceTestClock(1);
    }
  }

  // A test that replaces the table must call Attach again, or the manager would keep the address
  // of the freed one.
  std::unique_ptr<Table> table_;
  FileCacheManager manager_;
};

TEST_F(FileCacheManagerTest, EmptyTableFindsNothingAndTakesSlotZeroFirst) {
  // Starts at a value that is neither kNoSlot nor the expected slot, so the check below proves
  // that a miss overwrites it.
  DWORD slot = 7;
  EXPECT_EQ(manager_.GetCacheSizeAndIndex(KeyFor(1).c_str(), &slot), 0u);
  EXPECT_EQ(slot, FileCacheManager::kNoSlot);
  EXPECT_EQ(Count(u"FileCacheManager - GetCacheSizeAndIndex() : File not found in FileTable !"), 1u);
  EXPECT_FALSE(manager_.Modify(KeyFor(1).c_str()));
  EXPECT_FALSE(manager_.CheckVersion(KeyFor(1).c_str(), 0));
  EXPECT_EQ(Count(u"FileCacheManager - CheckVersion0() : File not found in FileTable !"), 1u);

  EXPECT_EQ(Add(1, 555), 0u);
  EXPECT_EQ(table_->header.totalFileCount, 1u);
  EXPECT_EQ(manager_.GetCacheSizeAndIndex(KeyFor(1).c_str(), &slot), 555u);
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(table_->times[0].slot, 0u);
  ExpectConsistent(*table_);
}

TEST_F(FileCacheManagerTest, KeysStaySortedAndSlotsFillInOrder) {
  const std::vector<unsigned> order = {40, 3, 77, 12, 90, 1, 55, 23};
  // The slot follows the order of arrival, not of keys: key 40 takes slot 0 and key 3 slot 1,
  // although 3 sorts first. The second loop shows that later insertions move file entries without
  // changing the slots they name.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(Add(order[i]), i);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(SlotOf(order[i]), i);
  ExpectConsistent(*table_);
}

TEST_F(FileCacheManagerTest, FullStoreEvictsTheLeastRecentlyUsed) {
  FillStore();
  ASSERT_EQ(table_->header.totalFileCount, 94u);
  // Key 0 was stored first and so used longest ago.
  EXPECT_EQ(Add(500), 0u);
  // The new key takes over the evicted slot, so the count stays at 94.
  EXPECT_EQ(table_->header.totalFileCount, 94u);
  EXPECT_EQ(SlotOf(0), FileCacheManager::kNoSlot);
  EXPECT_EQ(SlotOf(500), 0u);
  EXPECT_EQ(table_->times[0].slot, 0u);  // the new stamp heads the time table
  ExpectConsistent(*table_);
}

TEST_F(FileCacheManagerTest, UsingTheOldestEntryMakesItTheNewest) {
  FillStore();
  ASSERT_TRUE(manager_.Modify(KeyFor(0).c_str()));
  EXPECT_EQ(table_->times[0].slot, SlotOf(0));
  // Now key 1 is the oldest.
  const DWORD slotOfOne = SlotOf(1);
  // The slot is read before this call because the eviction removes key 1, after which SlotOf(1)
  // finds nothing.
  EXPECT_EQ(Add(600), slotOfOne);
  EXPECT_NE(SlotOf(0), FileCacheManager::kNoSlot);
  EXPECT_EQ(SlotOf(1), FileCacheManager::kNoSlot);
  ExpectConsistent(*table_);
}

TEST_F(FileCacheManagerTest, StampsRiseByOneMillisecondWhenTheClockDoesNot) {
  Add(1);
  Add(2);  // the test clock stands still
  SYSTEMTIME first = table_->slots[0].time, second = table_->slots[1].time;
  // The comparison returns the difference in the first field that differs, here one millisecond.
  EXPECT_EQ(FileCacheManager::CompareSystemTime(&second, &first), 1);
  EXPECT_EQ(second.wMilliseconds, first.wMilliseconds + 1);

  SYSTEMTIME earlier = kNoon;
  earlier.wYear = 2020;
  platform::testing::UseTestClock(2000, earlier);  // the clock is set back
  Add(3);
  // The stamp continues from the last one given instead of following the clock back to 2020, which
  // would put the newest entry behind the older ones.
  EXPECT_EQ(table_->slots[2].time.wYear, 2024);
  EXPECT_EQ(table_->slots[2].time.wMilliseconds, second.wMilliseconds + 1);
  ExpectConsistent(*table_);
}

TEST_F(FileCacheManagerTest, StampsKeepRisingPastTheMillisecondsField) {
  // More uses within one millisecond of the clock than the 16-bit field can count.
  Add(1);
  Add(2);
  for (int i = 0; i < 70000; ++i) ASSERT_TRUE(manager_.Modify(KeyFor(i % 2 + 1).c_str())) << i;
  // The two adds and 70000 uses make 70002 stamps. Milliseconds run on past 999 up to the limit of
  // 16 bits, so just one carry into the seconds is expected; a carry at each 1000 would give 70.
  EXPECT_EQ(table_->header.lastTime.wSecond, 1);
  ExpectConsistent(*table_);
}

TEST_F(FileCacheManagerTest, LaterClockGivesItsOwnTime) {
  platform::testing::AdvanceTestClock(1500);
  Add(1);
  EXPECT_EQ(table_->slots[0].time.wSecond, 1);
  EXPECT_EQ(table_->slots[0].time.wMilliseconds, 500);
  // The header keeps the latest stamp given, which is what the next one must exceed.
  EXPECT_EQ(FileCacheManager::CompareSystemTime(&table_->header.lastTime, &table_->slots[0].time), 0);
}

TEST_F(FileCacheManagerTest, FreshVersionsDifferWithinOneTick) {
  Add(1);
  const std::u16string key = KeyFor(1);
  DWORD first = 0, second = 0;
  // Argument 0 selects the first version word and asks for a new value, returned through the
  // pointer. GetVersion below reads that word back.
  ASSERT_TRUE(manager_.WriteVersion(key.c_str(), 0, &first));
  ASSERT_TRUE(manager_.WriteVersion(key.c_str(), 0, &second));
  EXPECT_NE(first, second);
  DWORD got = 0;
  ASSERT_TRUE(manager_.GetVersion(key.c_str(), &got));
  EXPECT_EQ(got, second);
}

TEST_F(FileCacheManagerTest, CheckVersionWantsEqualWordsAndTheGivenValue) {
  Add(1);
  const std::u16string key = KeyFor(1);
  DWORD value = 0;
  ASSERT_TRUE(manager_.WriteVersion(key.c_str(), 0, &value));
  // Passing 0 compares only the slot's two version words with each other. The first word is
  // already new and the second still old, so the check fails.
  EXPECT_FALSE(manager_.CheckVersion(key.c_str(), 0));  // a write in progress
  EXPECT_EQ(Count(u"FileCacheManager - CheckVersion0() : Version different 0 !"), 1u);
  // Writing the second word with the same value ends the write: both words now match, and a reader
  // holding that value is accepted.
  ASSERT_TRUE(manager_.WriteVersion(key.c_str(), 1, &value));
  EXPECT_TRUE(manager_.CheckVersion(key.c_str(), 0));
  EXPECT_TRUE(manager_.CheckVersion(key.c_str(), value));
  EXPECT_FALSE(manager_.CheckVersion(key.c_str(), value + 1));
  EXPECT_EQ(Count(u"Version different 1 !"), 1u);
}

TEST_F(FileCacheManagerTest, VersionsNeverReturnToAnEarlierValue) {
  // Within one millisecond the tick count stands still: a slot's values still only
  // grow, so a reader holding an earlier one never sees it again.
  Add(1);
  const std::u16string key = KeyFor(1);
  std::vector<DWORD> seen;
  for (int i = 0; i < 5; ++i) {
    DWORD value = 0;
    ASSERT_TRUE(manager_.WriteVersion(key.c_str(), 0, &value));
    // Compares with all earlier values, not just the previous one, so a value that alternated
    // between two numbers would be caught.
    for (DWORD earlier : seen) EXPECT_NE(value, earlier);
    seen.push_back(value);
  }
}

TEST_F(FileCacheManagerTest, MissingEvictionKeyFailsAndChangesNothing) {
  FillStore();
  // The time table runs from newest to oldest, so in a full store the last entry, 93, names the
  // slot to evict.
  const DWORD oldest = table_->times[93].slot;
  table_->slots[oldest].key[0] = u'Z';  // no longer in the file table
  // Eviction goes from the time entry to the slot, and by the slot's key to the file entry.
  // Changing the key breaks that last step. The snapshot is taken after this damage, so the
  // comparison below covers only what Add does.
  const std::vector<char> before(reinterpret_cast<char*>(table_.get()),
                                 reinterpret_cast<char*>(table_.get()) + sizeof(Table));
  DWORD slot = 0;
  EXPECT_FALSE(manager_.Add(KeyFor(700).c_str(), 10, &slot));
  EXPECT_EQ(Count(u"FileCache@ ADD() NG, Table search not complete !\n"), 1u);
  EXPECT_EQ(std::memcmp(before.data(), table_.get(), sizeof(Table)), 0);
}

TEST_F(FileCacheManagerTest, ModifyFollowsTheTimeTableWhenTheTablesDisagree) {
  Add(1);
  Add(2);
  // Key 1 is in slot 0, and its stamp is at times[1] because key 2 is newer. Modify finds that
  // entry by the stamp, sees slot 1 where the file table says 0, logs it and carries on with slot
  // 1.
  table_->times[1].slot = 1;  // key 1's stamp now claims slot 1
  ASSERT_TRUE(manager_.Modify(KeyFor(1).c_str()));
  EXPECT_EQ(Count(u"FileCache@ Modify() NG, FileTable and TimeTable Index not match !!"), 1u);
  EXPECT_EQ(table_->times[0].slot, 1u);

  table_->slots[0].time.wYear = 1999;  // a stamp the time table does not hold
  EXPECT_FALSE(manager_.Modify(KeyFor(1).c_str()));
  EXPECT_EQ(Count(u"FileCache@ Modify() NG, Table search not complete !\n"), 1u);
}

struct DamagedHeader {
  const char* name;
  DWORD maxFileCount;
  DWORD totalFileCount;
};

TEST_F(FileCacheManagerTest, DamagedCountsFailEveryOperation) {
  // The store has 94 slots, so 95 is tested just past the limit for both the maximum and the
  // total, and zero below the smallest maximum.
  const DamagedHeader cases[] = {
      {"no slots", 0, 0},
      {"more slots than the store", 95, 10},
      {"count past the tables", 94, 1000000},
      {"count past the store", 94, 95},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    table_ = cache_test::FreshTable(kNoon);
    manager_.Attach(table_.get());
    table_->header.maxFileCount = damaged.maxFileCount;
    table_->header.totalFileCount = damaged.totalFileCount;
    // Each case makes six refused calls, so the log has to start empty for the count of 6 to hold.
    capture_.Clear();
    DWORD slot = 0, value = 0;
    EXPECT_FALSE(manager_.Add(KeyFor(1).c_str(), 10, &slot));
    EXPECT_FALSE(manager_.Modify(KeyFor(1).c_str()));
    EXPECT_EQ(manager_.GetCacheSizeAndIndex(KeyFor(1).c_str(), &slot), 0u);
    EXPECT_FALSE(manager_.WriteVersion(KeyFor(1).c_str(), 0, &value));
    EXPECT_FALSE(manager_.CheckVersion(KeyFor(1).c_str(), 0));
    EXPECT_FALSE(manager_.CheckTable());
    EXPECT_EQ(Count(u"FileCacheManager - table header damaged"), 6u) << "one line for each refusal";
    EXPECT_EQ(table_->header.totalFileCount, damaged.totalFileCount);
  }
}

TEST_F(FileCacheManagerTest, TotalAboveASmallerStoreIsRefusedByAdd) {
  // Both numbers lie within the 94 slots, so the general header check does not report them; Add
  // itself compares 11 with 10 and logs its own line.
  table_->header.maxFileCount = 10;
  table_->header.totalFileCount = 11;
  DWORD slot = 0;
  EXPECT_FALSE(manager_.Add(KeyFor(1).c_str(), 10, &slot));
  EXPECT_EQ(Count(u"FileCache@ Add() NG, TotalFileCount more than MaxFileCount !!\n"), 1u);
  EXPECT_FALSE(manager_.CheckTable());
}

TEST_F(FileCacheManagerTest, EntryNamingASlotOutsideTheStoreIsNeverFollowed) {
  Add(1);
  Add(2);
  table_->files[0].slot = 4000000000u;
  // Valid slots are 0 to 93, so 94 is the first one outside.
  table_->times[0].slot = 94;
  DWORD slot = 0, value = 0;
  // The damaged entry is whichever key sorts first, so the key is read from the table rather than
  // assumed.
  const std::u16string first = KeyText(table_->files[0].key);
  EXPECT_EQ(manager_.GetCacheSizeAndIndex(first.c_str(), &slot), 0u);
  EXPECT_FALSE(manager_.WriteVersion(first.c_str(), 0, &value));
  EXPECT_FALSE(manager_.GetVersion(first.c_str(), &value));
  EXPECT_FALSE(manager_.Modify(first.c_str()));
  EXPECT_FALSE(manager_.CheckTable());
  EXPECT_EQ(Count(u"FileCacheManager - table names slot 4000000000 outside the store !"), 5u)
      << "one line for each refusal";

  // A full store whose oldest entry names a slot outside it evicts nothing.
  table_ = cache_test::FreshTable(kNoon);
  manager_.Attach(table_.get());
  FillStore();
  table_->times[93].slot = 200;
  EXPECT_FALSE(manager_.Add(KeyFor(900).c_str(), 10, &slot));
}

TEST_F(FileCacheManagerTest, Comparisons) {
  EXPECT_EQ(FileCacheManager::FileTableCompare(u"01ABCDEF", u"01abcdef"), 0);
  // The third characters decide: digits sort before letters, and letter case is ignored.
  EXPECT_LT(FileCacheManager::FileTableCompare(u"0100", u"01A0"), 0);
  EXPECT_GT(FileCacheManager::FileTableCompare(u"0200", u"01FF"), 0);
  EXPECT_EQ(FileCacheManager::FileTableCompare(nullptr, u"01"), 0);
  EXPECT_EQ(Count(u"FileCacheManager::FileTableCompare() : pointer1 is NULL !!! <---------- NG !!!"), 1u);

  SYSTEMTIME a = kNoon, b = kNoon;
  b.wDayOfWeek = 6;
  EXPECT_EQ(FileCacheManager::CompareSystemTime(&a, &b), 0);  // the day of week is not compared
  b.wSecond = 3;
  b.wMilliseconds = 900;
  // Seconds are compared before milliseconds, so 0 - 3 gives -3 and the 900 milliseconds play no
  // part.
  EXPECT_EQ(FileCacheManager::CompareSystemTime(&a, &b), -3);
  // The sign is the reverse of CompareSystemTime, which is what sorts the time table newest first.
  EXPECT_EQ(FileCacheManager::TimeTableCompare(&a, &b), 3);
  EXPECT_EQ(FileCacheManager::CompareSystemTime(&a, nullptr), 0);
  EXPECT_EQ(Count(u"FileCacheManager::CompareSystemTime() : pointer is NULL !!! <---------- NG !!!"), 1u);
  EXPECT_EQ(FileCacheManager::TimeTableCompare(nullptr, &b), 0);
  EXPECT_EQ(Count(u"FileCacheManager::TimeTableCompare() : pointer1 is NULL !!! <---------- NG !!!"), 1u);
}

// InsertSorted takes the new entry and the index of the one it replaces, and shifts the entries
// between the old and new places by one.
TEST_F(FileCacheManagerTest, InsertSortedMovesAnEntryToItsNewPlace) {
  DWORD slot = 0;
  for (const char16_t* key : {u"B1", u"C1", u"D1", u"E1"}) ASSERT_TRUE(manager_.Add(key, 1, &slot));
  // The entry starts zeroed, so the characters after the copied key are zero.
  auto entry = [](const char16_t* key, DWORD slot) {
    file_cache_table::FileEntry made{};
    std::memcpy(made.key, key, std::char_traits<char16_t>::length(key) * sizeof(char16_t));
    made.slot = slot;
    return made;
  };
  auto keys = [&] {
    std::u16string all;
    for (int i = 0; i < 4; ++i) all += KeyText(table_->files[i].key) + u" ";
    return all;
  };
  manager_.InsertSorted(entry(u"F1", 0), 0);  // the first entry gets a key that sorts last
  EXPECT_EQ(keys(), u"C1 D1 E1 F1 ");
  EXPECT_EQ(table_->files[3].slot, 0u);
  manager_.InsertSorted(entry(u"A1", 0), 3);  // and back to the front
  EXPECT_EQ(keys(), u"A1 C1 D1 E1 ");
  // A1 at index 0 is replaced: C1 moves down to index 0 and D0 lands at 1, while D1 and E1 stay
  // where they are.
  manager_.InsertSorted(entry(u"D0", 5), 0);  // into the middle
  EXPECT_EQ(keys(), u"C1 D0 D1 E1 ");
}

}  // namespace
