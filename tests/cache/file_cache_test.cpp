// The image cache store in one process: keys, storing and reading, eviction, the
// start with its rebuilds, and damaged files.
#include <cstdio>
#include <memory>
#include <utility>

#include "cache_fixture.h"
#include "platform/files.h"

namespace {

using namespace cache_test;
using file_cache_table::kSlotSize;

// Runs the image cache store inside one process and checks it from three sides: what pushes and
// reads return, what the table and data files hold on disk, and which lines reach the log. A test
// gets a running cache from Started(), and destroying that object is the normal end of a user,
// which removes the marker file. Tests of a restart therefore end one cache, alter a file, and
// start another. Log counts run from the last capture_.Clear(), so a test clears the log before a
// start whose messages it counts, if an earlier start could have logged the same.
class FileCacheTest : public CacheTest {
 protected:
  // Init is checked with EXPECT because ASSERT can't leave a function that returns a value; after
  // a failed start the caller still gets the object.
  std::unique_ptr<FileCache> Started() {
    auto cache = std::make_unique<FileCache>();
    EXPECT_TRUE(cache->Init());
    return cache;
  }
};

TEST_F(FileCacheTest, KeyOfAPathAndTime) {
  // FILETIME lists its low word first, but the key prints the high word first: 01CA0000, then
  // 12345678. The last 16 digits come from the path.
  const FileCacheKey key = FileCache::MakeCacheKey(u"\\a", FILETIME{0x12345678u, 0x01CA0000u});
  EXPECT_EQ(std::u16string(key.text), u"01CA00001234567800000B85020100BD");
  const FileCacheKey other = FileCache::MakeCacheKey(u"\\My Pictures\\b.jpg", FILETIME{1, 2});
  // A longer path doesn't lengthen the key: 16 digits of time and 16 of path, 32 in all.
  EXPECT_EQ(std::u16string(other.text).size(), 32u);
  EXPECT_EQ(std::u16string(other.text).substr(0, 16), u"0000000200000001");
}

TEST_F(FileCacheTest, FirstStartMakesTheFilesAndTeardownRemovesTheMarker) {
  auto cache = Started();
  EXPECT_TRUE(DeviceFileExists(kMarkerPath));
  // The new data file is exactly its four code bytes, with no room set aside for slots. Read as a
  // little-endian word they are 0x20091007, the 537464839 that the log prints.
  EXPECT_EQ(ReadDeviceFile(kDataPath), std::string("\x07\x10\x09\x20", 4));
  const Table table = TableOnDisk();
  EXPECT_EQ(table.header.slotSize, kSlotSize);
  EXPECT_EQ(table.header.maxFileCount, 94u);
  EXPECT_EQ(table.header.totalFileCount, 0u);
  EXPECT_NE(table.header.lastTime.wYear, 0);
  // The end of the only user takes the marker away but keeps data and table for the next start.
  cache.reset();
  EXPECT_FALSE(DeviceFileExists(kMarkerPath));
  EXPECT_TRUE(DeviceFileExists(kDataPath));
  EXPECT_TRUE(DeviceFileExists(kTablePath));
}

TEST_F(FileCacheTest, ReadReturnsExactlyWhatWasStored) {
  auto cache = Started();
  const auto bytes = Pattern(1, 1, 5000);
  ASSERT_TRUE(Push(*cache, 1, bytes));
  EXPECT_EQ(Count(u"FileCache::Push() ---> Write Cache - \\My Pictures\\photo1.jpg, Index : 0"), 1u);
  std::vector<BYTE> read;
  ASSERT_TRUE(Read(*cache, 1, &read));
  EXPECT_EQ(read, bytes);

  // Into the caller's block of the right size, and not into one of another size.
  std::vector<BYTE> block(5000);
  // A block and a size that are both set ask the cache to fill the caller's memory, so the size
  // has to agree with the stored 5000 bytes; 4999 is refused below.
  BYTE* data = block.data();
  DWORD size = 5000;
  ASSERT_TRUE(cache->GetCacheDirect(PathFor(1).c_str(), TimeFor(1), &data, &size));
  EXPECT_EQ(block, bytes);
  size = 4999;
  EXPECT_FALSE(cache->GetCacheDirect(PathFor(1).c_str(), TimeFor(1), &data, &size));
  EXPECT_EQ(Count(u"FileCache - GetCacheDirect : Buffer size and Cache Size different !"), 1u);

  EXPECT_FALSE(Read(*cache, 2, &read));  // never stored
  EXPECT_EQ(Count(u"FileCache - GetCacheDirect : \\My Pictures\\photo2.jpg CheckVersion() NG !"), 1u);
  ExpectConsistent(TableOnDisk());
}

TEST_F(FileCacheTest, ReadArgumentsMustMatch) {
  auto cache = Started();
  // The entry is really there, so the refusals below come from the arguments and not from a miss.
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 10)));
  BYTE byte = 0;
  BYTE* block = &byte;
  DWORD size = 0;
  EXPECT_FALSE(cache->GetCacheDirect(PathFor(1).c_str(), TimeFor(1), &block, &size));  // block without size
  block = nullptr;
  size = 10;
  EXPECT_FALSE(cache->GetCacheDirect(PathFor(1).c_str(), TimeFor(1), &block, &size));  // size without block
  EXPECT_FALSE(cache->GetCacheDirect(PathFor(1).c_str(), TimeFor(1), nullptr, &size));
  // Storing has the same rule: a size of 10 with no bytes behind it is refused.
  EXPECT_FALSE(cache->Push(PathFor(1).c_str(), TimeFor(1), nullptr, 10));
}

TEST_F(FileCacheTest, StoringAKeyAgainReplacesItsEntry) {
  auto cache = Started();
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 3000)));
  ASSERT_TRUE(Push(*cache, 2, Pattern(2, 1, 100)));
  // Kept from before the second push, so that the change of slot 0's version can be seen.
  const Table before = TableOnDisk();
  const auto replacement = Pattern(1, 2, 700);
  ASSERT_TRUE(Push(*cache, 1, replacement));
  const Table after = TableOnDisk();
  EXPECT_EQ(after.header.totalFileCount, 2u);
  // The key keeps slot 0 and the count stays at 2, while the size drops from 3000 to 700. The
  // version moves on, and both of its copies must agree for the slot to be readable.
  EXPECT_EQ(after.slots[0].size, 700u);
  EXPECT_NE(after.slots[0].version0, before.slots[0].version0);
  EXPECT_EQ(after.slots[0].version0, after.slots[0].version1);
  EXPECT_EQ(after.times[0].slot, 0u);  // the newest again
  std::vector<BYTE> read;
  ASSERT_TRUE(Read(*cache, 1, &read));
  EXPECT_EQ(read, replacement);
  ExpectConsistent(after);
}

TEST_F(FileCacheTest, EntryLargerThanASlotIsRefused) {
  auto cache = Started();
  // One byte over, 73729, is refused before the table gains an entry; exactly 73728 bytes still
  // fit, as the second push shows.
  EXPECT_FALSE(Push(*cache, 1, Pattern(1, 1, kSlotSize + 1)));
  EXPECT_EQ(TableOnDisk().header.totalFileCount, 0u);
  const auto full = Pattern(2, 1, kSlotSize);
  ASSERT_TRUE(Push(*cache, 2, full));
  std::vector<BYTE> read;
  ASSERT_TRUE(Read(*cache, 2, &read));
  EXPECT_EQ(read, full);
}

TEST_F(FileCacheTest, FullStoreEvictsTheEntryUsedLongestAgo) {
  auto cache = Started();
  // Fills all 94 slots in order, so key n sits in slot n and holds 64 + n bytes. The different
  // lengths help tell the entries apart.
  for (unsigned n = 0; n < 94; ++n) ASSERT_TRUE(Push(*cache, n, Pattern(n, 1, 64 + n)));
  std::vector<BYTE> read;
  ASSERT_TRUE(Read(*cache, 0, &read));  // reading makes the oldest the newest
  ASSERT_TRUE(Push(*cache, 200, Pattern(200, 1, 99)));

  // Taken before the reads below, because a successful read moves its entry to the front of times
  // and would hide which slot the new key got.
  const Table table = TableOnDisk();
  EXPECT_EQ(table.header.totalFileCount, 94u);
  EXPECT_EQ(table.times[0].slot, 1u);  // key 1's slot went to the new key
  EXPECT_FALSE(Read(*cache, 1, &read));
  ASSERT_TRUE(Read(*cache, 0, &read));
  EXPECT_EQ(read, Pattern(0, 1, 64));
  ASSERT_TRUE(Read(*cache, 200, &read));
  EXPECT_EQ(read, Pattern(200, 1, 99));
  ExpectConsistent(TableOnDisk());
}

TEST_F(FileCacheTest, FailedSlotWriteLeavesTheKeyUnreadableUntilStoredAgain) {
  auto cache = Started();
  platform::testing::FailWritesTo(kDataPath, 10);
  EXPECT_FALSE(Push(*cache, 1, Pattern(1, 1, 500)));
  // The fault has to be lifted before the key is stored again, or that push would fail as well.
  platform::testing::ClearWriteFaults();
  const std::u16string key = FileCache::MakeCacheKey(PathFor(1).c_str(), TimeFor(1)).text;
  EXPECT_EQ(Count(u"FileCache@ - Push() : WriteOneFile() " + key + u" write failed!\n"), 1u);

  std::vector<BYTE> read;
  EXPECT_FALSE(Read(*cache, 1, &read));
  // The refusal comes from the version check, so a half-written slot isn't handed out as an entry.
  EXPECT_EQ(Count(u"FileCacheManager - CheckVersion0() : Version different 0 !"), 1u);
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 2, 500)));
  ASSERT_TRUE(Read(*cache, 1, &read));
  EXPECT_EQ(read, Pattern(1, 2, 500));
}

TEST_F(FileCacheTest, MarkerLeftBehindRebuildsTheCache) {
  // The temporary cache ends at once, which leaves the files of a normal start and end, without a
  // marker.
  Started().reset();
  {
    // The inner scope ends this user normally. Its marker is gone by then, so the one written
    // below is the only sign of a crash.
    auto cache = Started();
    ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
  }
  WriteDeviceFile(kMarkerPath, "");  // what a user that crashed leaves
  auto cache = Started();
  EXPECT_EQ(Count(u"Abnormal closed. Re-construct file cache"), 1u);
  // The rebuild drops the entry stored before it, although that entry was sound.
  EXPECT_EQ(TableOnDisk().header.totalFileCount, 0u);
  std::vector<BYTE> read;
  EXPECT_FALSE(Read(*cache, 1, &read));
}

TEST_F(FileCacheTest, StartBesideARunningUserSharesItsCacheAndOnlyTheLastEndRemovesTheMarker) {
  auto running = Started();
  ASSERT_TRUE(Push(*running, 1, Pattern(1, 1, 100)));
  auto second = Started();
  // The marker exists here just as after a crash; the user that still runs is what keeps the
  // second start from rebuilding.
  EXPECT_EQ(Count(u"Abnormal closed. Re-construct file cache"), 0u);
  std::vector<BYTE> read;
  ASSERT_TRUE(Read(*second, 1, &read));
  EXPECT_EQ(read, Pattern(1, 1, 100));
  ASSERT_TRUE(Push(*second, 2, Pattern(2, 1, 200)));
  // Sharing works both ways: the first user sees what the second stored after both had started.
  ASSERT_TRUE(Read(*running, 2, &read));
  EXPECT_EQ(read, Pattern(2, 1, 200));

  running.reset();  // the first user ends while the second still runs
  EXPECT_TRUE(DeviceFileExists(kMarkerPath));
  // The user that created the cache is gone, yet a new start must still recognise the second one
  // as running.
  auto third = Started();
  EXPECT_EQ(Count(u"Abnormal closed. Re-construct file cache"), 0u);
  ASSERT_TRUE(Read(*third, 1, &read));
  third.reset();
  second.reset();
  EXPECT_FALSE(DeviceFileExists(kMarkerPath));
  // A normal end of the last user leaves a cache that the next start keeps.
  auto next = Started();
  EXPECT_EQ(Count(u"Abnormal closed. Re-construct file cache"), 0u);
  ASSERT_TRUE(Read(*next, 2, &read));
}

TEST_F(FileCacheTest, MarkerWithoutFilesStillStarts) {
  // The marker stands alone, with no table or data file beside it, so this start has to make both
  // before the push can work.
  WriteDeviceFile(kMarkerPath, "");
  auto cache = Started();
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
}

TEST_F(FileCacheTest, NewDataFileCountsAsACodeMismatch) {
  auto cache = Started();
  // A data file just made has no code yet and compares as 0, so this line belongs to an ordinary
  // first start. The spelling is that of the logged text and must match it.
  EXPECT_EQ(Count(u"[Filecache.CheckCacheFile()] Verify CacheCode 537464839 != 0 Fial.\n"), 1u);
  EXPECT_EQ(Count(u"Load m_VerifyCacheCode Fail"), 0u);
  EXPECT_EQ(ReadDeviceFile(kDataPath), std::string("\x07\x10\x09\x20", 4));
}

// A kept table names slot bytes that a data file without its code no longer holds:
// an emptied file would read zeros, or its holes, as entries.
TEST_F(FileCacheTest, DataFileWithoutItsCodeResetsTheTable) {
  const char* const cases[] = {"wrong code", "emptied", "cut inside the code"};
  for (const char* damage : cases) {
    SCOPED_TRACE(damage);
    {
      // Ends normally before the damage, so no leftover marker can cause a rebuild and hide the
      // check of the code.
      auto cache = Started();
      ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
      ASSERT_TRUE(Push(*cache, 2, Pattern(2, 1, 100)));
    }
    const std::string name = damage;
    if (name == "wrong code") {
      const DWORD wrong = 0;
      Patch(kDataPath, 0, &wrong, sizeof wrong);
    } else {
      // Cutting to 2 bytes leaves half of the four-byte code, which must count as no code at all.
      Truncate(kDataPath, name == "emptied" ? 0 : 2);
    }
    // The first start on new files logs the same mismatch line, which would spoil the count.
    capture_.Clear();
    auto cache = Started();
    // The text stops before the value found, since that value depends on the damage.
    EXPECT_EQ(Count(u"[Filecache.CheckCacheFile()] Verify CacheCode 537464839 != "), 1u);
    EXPECT_EQ(Count(u"FileCache - data file without its code, table reset !"), 1u);
    // Only the first four bytes are compared, because the wrong-code case can leave slot bytes
    // behind them.
    EXPECT_EQ(ReadDeviceFile(kDataPath).substr(0, 4), std::string("\x07\x10\x09\x20", 4));
    EXPECT_EQ(TableOnDisk().header.totalFileCount, 0u);
    // Storing key 2 again puts it in slot 0; key 1 must not read slot 1's hole.
    ASSERT_TRUE(Push(*cache, 2, Pattern(2, 2, 100)));
    std::vector<BYTE> read;
    EXPECT_FALSE(Read(*cache, 1, &read));
    ASSERT_TRUE(Read(*cache, 2, &read));
    EXPECT_EQ(read, Pattern(2, 2, 100));
  }
}

// One header word to overwrite, and the log line that the next start must give for it.
struct TableDamage {
  const char* name;
  std::size_t offset;  // into the table file
  DWORD value;
  const char16_t* message;
};

TEST_F(FileCacheTest, TableWithADamagedHeaderIsRebuilt) {
  // Slot size is judged with its own message and the other words with a common one. A count of 95
  // is just one above the 94 slots, so the bound itself is tested.
  const TableDamage cases[] = {
      {"wrong slot size", offsetof(Table, header.slotSize), 4096,
       u"[ZAVAlbum] Different SoltSize 73728 ,Record SoltSize 4096.\n"},
      {"garbage count", offsetof(Table, header.totalFileCount), 0xDEADBEEF, u"FileCacheManager - table header damaged"},
      {"too many slots", offsetof(Table, header.maxFileCount), 5000, u"FileCacheManager - table header damaged"},
      {"count above the store", offsetof(Table, header.totalFileCount), 95, u"FileCacheManager - table header damaged"},
  };
  for (const auto& damage : cases) {
    SCOPED_TRACE(damage.name);
    {
      auto cache = Started();
      ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
    }
    Patch(kTablePath, damage.offset, &damage.value, sizeof damage.value);
    capture_.Clear();
    auto cache = Started();
    EXPECT_EQ(Count(damage.message), 1u);
    // Logged although Started() expects Init to succeed: the failure of the table is met inside
    // the start by making a new one.
    EXPECT_EQ(Count(u">>> [ZAVAlbum] FileCacheManager Init Fail.\n"), 1u);
    EXPECT_EQ(TableOnDisk().header.totalFileCount, 0u);
    ASSERT_TRUE(Push(*cache, 2, Pattern(2, 1, 100)));
    std::vector<BYTE> read;
    EXPECT_FALSE(Read(*cache, 1, &read));
    ASSERT_TRUE(Read(*cache, 2, &read));
  }
}

TEST_F(FileCacheTest, TruncatedTableIsRebuilt) {
  Started().reset();
  // 100 bytes are less than a table. Their repeated 0x5A makes the slot size read 0x5A5A5A5A,
  // which is the 1515870810 in the message.
  WriteDeviceFile(kTablePath, std::string(100, '\x5A'));
  auto cache = Started();
  EXPECT_EQ(Count(u"Record SoltSize 1515870810."), 1u);
  ExpectConsistent(TableOnDisk());
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
}

TEST_F(FileCacheTest, SlotFileShorterThanItsEntryFailsTheRead) {
  auto cache = Started();
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 1000)));
  // Slot 0 starts after the 4 code bytes, so cutting at 504 leaves 500 of its 1000 bytes, as the
  // log's 1000/500 says.
  Truncate(kDataPath, 504);
  std::vector<BYTE> read;
  EXPECT_FALSE(Read(*cache, 1, &read));
  EXPECT_EQ(Count(u"[Error] LoadOneFile, Error code : "), 1u);
  EXPECT_EQ(Count(u" , Size:1000/500\n"), 1u);
  EXPECT_EQ(Count(u"FileCache@ - LoadOneFile() : Read Cache Failed\n"), 1u);
}

TEST_F(FileCacheTest, RecordedSizeLargerThanASlotIsNeverAllocated) {
  auto cache = Started();
  ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 1000)));
  const DWORD huge = 0xFFFFFFF0u;
  // Patched under a running cache. The size 0xFFFFFFF0 is 4294967280 and must be refused from the
  // table alone, before it can serve as the length of a buffer.
  Patch(kTablePath, offsetof(Table, slots[0].size), &huge, sizeof huge);
  std::vector<BYTE> read;
  EXPECT_FALSE(Read(*cache, 1, &read));
  EXPECT_EQ(Count(u"FileCacheManager - table slot 0 records 4294967280 bytes !"), 1u);
  EXPECT_EQ(Count(u"FileCache - table damaged, table reset !"), 1u);
}

// A change to a copy of the table, and a piece of the message that must be logged once for it.
struct EntryDamage {
  const char* name;
  void (*damage)(Table&);
  const char16_t* message;
};

// The changes assume three keys in slots 0 to 2. Slot 3 is thus inside the store but beyond the
// count, while 94 is the first slot outside it. A swapped pair is reported at its second member,
// index 1, where the order breaks. The letter g is no hexadecimal digit, so it can't occur in a
// key.
const EntryDamage kEntryDamages[] = {
    {"two keys name one slot", [](Table& t) { t.files[1].slot = t.files[0].slot; }, u"names slot"},
    {"two stamps name one slot", [](Table& t) { t.times[1].slot = t.times[0].slot; }, u"names slot"},
    {"slot outside the store", [](Table& t) { t.files[0].slot = 94; },
     u"FileCacheManager - table names slot 94 outside the store !"},
    {"time entry outside the store", [](Table& t) { t.times[0].slot = 0x7FFFFFFF; },
     u"FileCacheManager - table names slot 2147483647 outside the store !"},
    {"slot beyond the count", [](Table& t) { t.files[0].slot = 3; }, u"twice or unused"},
    {"damaged stamp", [](Table& t) { t.times[1].time.wSecond ^= 1; }, u"table stamp 1 damaged"},
    {"stamps out of order", [](Table& t) { std::swap(t.times[0], t.times[1]); }, u"table stamp 1 damaged"},
    {"keys out of order", [](Table& t) { std::swap(t.files[0], t.files[1]); }, u"table key 1 damaged"},
    {"key not of the cache's shape", [](Table& t) { t.files[0].key[3] = u'g'; }, u"table key 0 damaged"},
    {"key and slot disagree", [](Table& t) { t.slots[t.files[2].slot].key[31] ^= 1; }, u"table key 2 damaged"},
    {"size beyond a slot", [](Table& t) { t.slots[1].size = kSlotSize + 1; }, u"records 73729 bytes"},
    {"cut short", [](Table& t) { std::memset(&t.files[1], 0, sizeof(Table) - offsetof(Table, files[1])); },
     u"FileCacheManager - table "},
};

// Lets the next case begin with new files and the slots 0 to 2 that the damages rely on. Call it
// after the cache has ended.
void RemoveCacheFiles() {
  std::remove(DiskPathOf(kTablePath).c_str());
  std::remove(DiskPathOf(kDataPath).c_str());
}

void PushThreeKeys(FileCache& cache) {
  // Lengths of 100, 200 and 300 bytes make another key's entry differ in size as well as in
  // content. ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  for (unsigned key = 1; key <= 3; ++key) ASSERT_TRUE(Push(cache, key, Pattern(key, 1, 100 * key)));
}

// A running cache's mapping sees the damage at once.
void DamageTableOnDisk(const EntryDamage& damage) {
  Table table = TableOnDisk();
  damage.damage(table);
  Patch(kTablePath, 0, &table, sizeof table);
}

// Whatever a damaged table says, no read hands out another key's bytes.
void ExpectNoForeignRead(FileCache& cache) {
  std::vector<BYTE> read;
  for (unsigned key = 1; key <= 3; ++key) {
    // A miss is accepted, since a reset may have dropped the key; only a read that succeeds has to
    // be right.
    if (Read(cache, key, &read)) {
      EXPECT_EQ(read, Pattern(key, 1, 100 * key)) << key;
    }
  }
}

TEST_F(FileCacheTest, TableWithDamagedEntriesIsResetAtTheStart) {
  for (const auto& damage : kEntryDamages) {
    SCOPED_TRACE(damage.name);
    // The temporary cache lives until the end of this statement, so it has ended normally when the
    // table is damaged.
    ASSERT_NO_FATAL_FAILURE(PushThreeKeys(*Started()));
    DamageTableOnDisk(damage);
    capture_.Clear();
    auto cache = Started();
    EXPECT_EQ(Count(damage.message), 1u);
    EXPECT_EQ(Count(u"FileCache - table damaged, table reset !"), 1u);
    EXPECT_EQ(TableOnDisk().header.totalFileCount, 0u);
    ExpectNoForeignRead(*cache);
    ASSERT_TRUE(Push(*cache, 4, Pattern(4, 1, 400)));
    ExpectConsistent(TableOnDisk());
    cache.reset();
    RemoveCacheFiles();
  }
}

TEST_F(FileCacheTest, TableDamagedWhileInUseIsResetByTheNextOperation) {
  for (const auto& damage : kEntryDamages) {
    SCOPED_TRACE(damage.name);
    auto cache = Started();
    ASSERT_NO_FATAL_FAILURE(PushThreeKeys(*cache));
    DamageTableOnDisk(damage);
    capture_.Clear();
    // The first read meets the damage and resets the table; the other two then run on the empty
    // table, so the reset is logged once and not three times.
    ExpectNoForeignRead(*cache);
    EXPECT_EQ(Count(u"FileCache - table damaged, table reset !"), 1u);
    // A push onto the reset table adds the key once.
    ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
    ASSERT_TRUE(Push(*cache, 1, Pattern(1, 1, 100)));
    // Two pushes of key 1 must give one entry. A count of 2 would mean the second push didn't find
    // the first.
    EXPECT_EQ(TableOnDisk().header.totalFileCount, 1u);
    ExpectConsistent(TableOnDisk());
    cache.reset();
    RemoveCacheFiles();
  }
}

}  // namespace
