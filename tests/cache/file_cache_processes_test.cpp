// The image cache shared by several processes: concurrent stores and reads, writers
// killed in the middle of a store or while holding a mutex, and the start after a
// crash.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "cache_fixture.h"
#include "platform/debug_output.h"
#include "platform/named_mutex.h"

namespace {

using namespace cache_test;

constexpr unsigned kOwnedKeys = 100;   // each written by one process only
constexpr unsigned kSharedKeys = 3;    // written by every process, and read the most
constexpr unsigned kKeys = kOwnedKeys + kSharedKeys;
constexpr DWORD kPatienceMs = 20000;

// What the processes tell each other through memory they share.
struct Board {
  std::atomic<unsigned> started[kKeys];    // the generation of the latest store begun
  std::atomic<unsigned> completed[kKeys];  // the generation of the latest store that returned true
  std::atomic<unsigned> nextGeneration;
  std::atomic<unsigned> goodReads;
  std::atomic<unsigned> damagedReads;    // bytes of another key or generation, or torn
  std::atomic<unsigned> staleReads;      // older than a store that had completed before the read
  std::atomic<unsigned> storesDone;
};

Board* MapBoard() {
  void* memory = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(memory, MAP_FAILED);
  return new (memory) Board{};
}

pid_t Fork(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    platform::SetDebugOutputToStderr(false);
    body();
    _exit(0);  // no teardown: the parent owns the cache's start
  }
  return pid;
}

bool ExitedCleanly(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

DWORD SizeFor(std::mt19937& random) {
  std::uniform_int_distribution<DWORD> small(16, 20000), any(16, file_cache_table::kSlotSize);
  return random() % 8 == 0 ? any(random) : small(random);
}

void Store(FileCache& cache, Board& board, unsigned key, DWORD size) {
  const unsigned generation = board.nextGeneration.fetch_add(1) + 1;
  if (key < kOwnedKeys) board.started[key].store(generation);
  if (Push(cache, key, Pattern(key, generation, size)) && key < kOwnedKeys) board.completed[key].store(generation);
  board.storesDone.fetch_add(1);
}

// A successful read must hold the bytes of one store of that key, whole, and for a
// key with one writer no older than the store completed before the read began.
void ReadAndCheck(FileCache& cache, Board& board, unsigned key) {
  const unsigned completedBefore = key < kOwnedKeys ? board.completed[key].load() : 0;
  std::vector<BYTE> bytes;
  if (!Read(cache, key, &bytes)) return;
  const unsigned startedAfter = key < kOwnedKeys ? board.started[key].load() : ~0u;
  if (bytes.size() < 8) {
    board.damagedReads.fetch_add(1);
    return;
  }
  unsigned storedKey = 0, generation = 0;
  std::memcpy(&storedKey, bytes.data(), 4);
  std::memcpy(&generation, bytes.data() + 4, 4);
  if (storedKey != key || bytes != Pattern(key, generation, static_cast<DWORD>(bytes.size()))) {
    board.damagedReads.fetch_add(1);
  } else if (generation < completedBefore || generation > startedAfter) {
    board.staleReads.fetch_add(1);
  } else {
    board.goodReads.fetch_add(1);
  }
}

// Stores the writer's own keys and the shared ones and reads any key, at random.
void Work(FileCache& cache, Board& board, unsigned writer, unsigned writers, unsigned rounds, unsigned seed) {
  std::mt19937 random(seed);
  for (unsigned round = 0; round < rounds; ++round) {
    const unsigned choice = random() % 10;
    if (choice < 3) {
      unsigned key = random() % kOwnedKeys;
      key -= key % writers;
      key += writer;
      if (key < kOwnedKeys) Store(cache, board, key, SizeFor(random));
    } else if (choice < 5) {
      Store(cache, board, kOwnedKeys + random() % kSharedKeys, 40000 + random() % 30000);
    } else if (choice < 8) {
      ReadAndCheck(cache, board, kOwnedKeys + random() % kSharedKeys);
    } else {
      ReadAndCheck(cache, board, random() % kKeys);
    }
  }
}

class FileCacheProcessesTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    board_ = MapBoard();
  }
  void TearDown() override {
    munmap(board_, sizeof(Board));
    CacheTest::TearDown();
  }

  void ExpectOnlySoundReads() {
    EXPECT_EQ(board_->damagedReads.load(), 0u);
    EXPECT_EQ(board_->staleReads.load(), 0u);
  }

  Board* board_ = nullptr;
};

TEST_F(FileCacheProcessesTest, ProcessesStoringAndReadingAtOnceReadOnlyWhatWasStored) {
  FileCache cache;
  ASSERT_TRUE(cache.Init());
  constexpr unsigned kWriters = 4;
  std::vector<pid_t> children;
  for (unsigned writer = 1; writer < kWriters; ++writer) {
    children.push_back(Fork([&, writer] { Work(cache, *board_, writer, kWriters, 3000, 100 + writer); }));
  }
  Work(cache, *board_, 0, kWriters, 3000, 100);
  for (pid_t child : children) EXPECT_TRUE(ExitedCleanly(child));

  ExpectOnlySoundReads();
  EXPECT_GT(board_->goodReads.load(), 0u);
  ExpectConsistent(TableOnDisk());
  // Afterwards every key with one writer reads back as its last completed store.
  for (unsigned key = 0; key < kOwnedKeys; ++key) {
    std::vector<BYTE> bytes;
    if (!Read(cache, key, &bytes)) continue;
    unsigned generation = 0;
    std::memcpy(&generation, bytes.data() + 4, 4);
    EXPECT_EQ(generation, board_->completed[key].load()) << key;
  }
}

TEST_F(FileCacheProcessesTest, WriterKilledInTheMiddleOfAStoreLeavesNoDamagedRead) {
  FileCache cache;
  ASSERT_TRUE(cache.Init());
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const unsigned before = board_->storesDone.load();
    pid_t writer = Fork([&] {
      std::mt19937 own(round);
      for (;;) Store(cache, *board_, own() % kOwnedKeys, 30000 + own() % 40000);
    });
    while (board_->storesDone.load() < before + 5) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    Kill(writer);

    // The survivor goes on: it reads every key and stores and reads anew.
    for (unsigned key = 0; key < kOwnedKeys; ++key) ReadAndCheck(cache, *board_, key);
    const auto fresh = Pattern(kOwnedKeys, round, 1234);
    ASSERT_TRUE(Push(cache, kOwnedKeys, fresh));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Read(cache, kOwnedKeys, &bytes));
    EXPECT_EQ(bytes, fresh);
    ExpectConsistent(TableOnDisk());
  }
  ExpectOnlySoundReads();
}

struct HeldMutex {
  const char* name;
  const char16_t* mutexName;
  bool tableReset;
};

TEST_F(FileCacheProcessesTest, ProcessKilledWhileHoldingAMutexLetsTheOthersGoOn) {
  const HeldMutex cases[] = {
      {"writer mutex", u"FILECACHEMUTEX_RadovImageCache", false},
      {"table mutex", u"FILECACHETABLEMUTEX", true},
  };
  for (const auto& held : cases) {
    SCOPED_TRACE(held.name);
    capture_.Clear();
    FileCache cache;
    ASSERT_TRUE(cache.Init());
    ASSERT_TRUE(Push(cache, 1, Pattern(1, 1, 100)));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = Fork([&] {
      HANDLE mutex = CreateMutexW(nullptr, FALSE, held.mutexName);
      if (mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 && write(ready[1], "x", 1) == 1) pause();
    });
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    Kill(holder);
    close(ready[0]);
    close(ready[1]);

    ASSERT_TRUE(Push(cache, 2, Pattern(2, 1, 200)));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Read(cache, 2, &bytes));
    EXPECT_EQ(bytes, Pattern(2, 1, 200));
    // A table that a dead holder may have left half changed is reset.
    EXPECT_EQ(Read(cache, 1, &bytes), !held.tableReset);
    EXPECT_EQ(Count(u"FileCache - table mutex abandoned, table reset !"), held.tableReset ? 1u : 0u);
    ExpectConsistent(TableOnDisk());
  }
}

TEST_F(FileCacheProcessesTest, StartAfterTheOnlyUserCrashedRebuildsTheCache) {
  pid_t user = Fork([&] {
    FileCache own;
    if (!own.Init()) return;
    std::mt19937 random(3);
    for (;;) Store(own, *board_, random() % kOwnedKeys, 20000 + random() % 50000);
  });
  while (board_->storesDone.load() < 10) std::this_thread::yield();
  Kill(user);
  ASSERT_TRUE(DeviceFileExists(kMarkerPath));

  FileCache cache;
  ASSERT_TRUE(cache.Init());
  EXPECT_EQ(Count(u"Abnormal closed. Re-construct file cache"), 1u);
  EXPECT_EQ(TableOnDisk().header.totalFileCount, 0u);
  std::vector<BYTE> bytes;
  for (unsigned key = 0; key < kOwnedKeys; ++key) EXPECT_FALSE(Read(cache, key, &bytes)) << key;
  ASSERT_TRUE(Push(cache, 5, Pattern(5, 1, 300)));
  ASSERT_TRUE(Read(cache, 5, &bytes));
}

TEST_F(FileCacheProcessesTest, StartThatFindsTheWriterMutexAbandonedReleasesIt) {
  FileCache cache;  // holds both mutexes open, so the dead owner's state stays
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t owner = Fork([&] {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"FILECACHEMUTEX_RadovImageCache");
    if (mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 && write(ready[1], "x", 1) == 1) pause();
  });
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  Kill(owner);
  close(ready[0]);
  close(ready[1]);

  // A writer that died leaves at most a slot whose versions differ: the start goes on.
  ASSERT_TRUE(cache.Init());
  EXPECT_EQ(Count(u"FileCache::Init : writer mutex abandoned by a writer that ended"), 1u);
  EXPECT_EQ(Count(u">>> [ZAVAlbum] FileCacheManager Init Fail.\n"), 0u);
  // Nobody keeps the writer mutex: another writer gets it.
  HANDLE writer = CreateMutexW(nullptr, FALSE, u"FILECACHEMUTEX_RadovImageCache");
  DWORD waited = WAIT_FAILED;
  std::thread other([&] {
    waited = WaitForSingleObject(writer, kPatienceMs);
    if (waited == WAIT_OBJECT_0) ReleaseMutex(writer);
  });
  other.join();
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  CloseHandle(writer);
  ASSERT_TRUE(Push(cache, 1, Pattern(1, 1, 100)));
}

}  // namespace
