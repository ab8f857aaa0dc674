// The image cache shared by users that are programs of their own (cache_user):
// simultaneous and staggered starts, hand-overs from one user to the next, and
// writers killed inside a push, at a chosen point and at random. Every read is
// checked byte for byte by the user that makes it.
//
// CACHE_USERS_RUNS and CACHE_USERS_OPERATIONS make the runs longer for a campaign
// (scripts/cache-campaign.sh); the defaults keep the suite quick.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "cache_fixture.h"
#include "cache_users.h"

namespace {

using namespace cache_test;
using namespace cache_users;

unsigned Setting(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

const unsigned kRuns = Setting("CACHE_USERS_RUNS", 2);
const unsigned kOperations = Setting("CACHE_USERS_OPERATIONS", 1500);
const unsigned kKills = Setting("CACHE_USERS_KILLS", 8);

std::string Option(const char* name, unsigned long value) { return std::string(name) + "=" + std::to_string(value); }

class FileCacheUsersTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    boardPath_ = RootPath() + "/board";
    board_ = MapBoard(boardPath_, true);
    ASSERT_NE(board_, nullptr);
  }
  void TearDown() override {
    if (board_) {
      // The figures of the run, for the campaigns.
      std::printf("users: %u starts, %u operations, %u good reads, %u misses, %u wrong, %u stale, %u kills, "
                  "%u rebuilds, %u resets\n",
                  board_->startsDone.load(), board_->operationsDone.load(), board_->goodReads.load(),
                  board_->misses.load(), board_->wrongReads.load(), board_->staleReads.load(),
                  killed_ + board_->stopped.load(), board_->rebuilds.load(), board_->resets.load());
      UnmapBoard(board_);
    }
    CacheTest::TearDown();
  }

  pid_t Start(const std::vector<std::string>& options) {
    const pid_t pid = StartUser(RootPath(), boardPath_, options);
    EXPECT_GT(pid, 0);
    return pid;
  }
  // Waits for a count that the users are sure to reach; a bound that only a broken
  // cache reaches keeps a failure from hanging the suite.
  static void WaitUntil(const std::atomic<unsigned>& count, unsigned atLeast) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kGenerousMs);
    while (count.load() < atLeast && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_GE(count.load(), atLeast) << "the users never got there";
  }
  void ExpectOnlySoundReads() {
    EXPECT_EQ(board_->wrongReads.load(), 0u);
    EXPECT_EQ(board_->staleReads.load(), 0u);
    EXPECT_EQ(board_->failedStarts.load(), 0u);
  }
  void ExpectNormalEnds(const std::vector<pid_t>& users) {
    for (pid_t user : users) EXPECT_EQ(WaitForUser(user), 0);
  }

  std::string boardPath_;
  Board* board_ = nullptr;
  unsigned killed_ = 0;  // writers killed at random
};

TEST_F(FileCacheUsersTest, UsersStartingAtOnceShareOneCache) {
  for (unsigned run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    board_->go = 0;
    std::vector<pid_t> users;
    for (unsigned id = 0; id < 4; ++id) {
      users.push_back(Start({Option("id", id), "users=4", Option("operations", kOperations),
                             Option("seed", run * 10 + id), "wait=1"}));
    }
    board_->go = 1;
    ExpectNormalEnds(users);
    EXPECT_FALSE(DeviceFileExists(kMarkerPath)) << "the last user to end removes it";
    ExpectConsistent(TableOnDisk());
  }
  ExpectOnlySoundReads();
  EXPECT_EQ(board_->rebuilds.load(), 0u);
  EXPECT_EQ(board_->resets.load(), 0u);
  EXPECT_GT(board_->goodReads.load(), 0u);
}

TEST_F(FileCacheUsersTest, StaggeredStartsAndEndsHandTheCacheOver) {
  for (unsigned run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const unsigned stores = board_->storesDone.load();
    std::vector<pid_t> users;
    // Each starts once the others have stored a while, and ends while later ones run.
    for (unsigned id = 0; id < 4; ++id) {
      users.push_back(Start({Option("id", id), "users=4", Option("operations", kOperations / 2 + id * 100),
                             Option("seed", 100 + run * 10 + id), Option("after", stores + id * kOperations / 8)}));
    }
    ExpectNormalEnds(users);
    // One after another: each starts as the one before it has just ended, and
    // finds what it stored.
    for (unsigned id = 0; id < 3; ++id) {
      ExpectNormalEnds({Start({Option("id", id), "users=3", "operations=200", "check=1",
                               Option("seed", 200 + run * 10 + id)})});
    }
    EXPECT_FALSE(DeviceFileExists(kMarkerPath));
  }
  ExpectOnlySoundReads();
  EXPECT_EQ(board_->rebuilds.load(), 0u);
  EXPECT_EQ(board_->resets.load(), 0u);
  EXPECT_GT(board_->goodReads.load(), 0u);
}

struct KillCase {
  const char* name;
  bool witness;  // a user that runs on through the kill
};

// A full store, so that the key being added takes the slot of another key whose
// version words still vouch for that key's bytes.
TEST_F(FileCacheUsersTest, WriterKilledInsideAPushRightAfterTheTableAddLeavesNoWrongRead) {
  for (const KillCase& kill : {KillCase{"last user killed", false}, KillCase{"a user runs on", true}}) {
    SCOPED_TRACE(kill.name);
    for (unsigned run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(run);
      board_->release = 0;
      const unsigned starts = board_->startsDone.load(), stores = board_->storesDone.load();
      const unsigned stopped = board_->stopped.load(), ended = board_->ended.load();
      std::vector<pid_t> holders;
      if (kill.witness) holders.push_back(Start({"operations=0", "hold=1"}));
      ASSERT_NO_FATAL_FAILURE(WaitUntil(board_->startsDone, starts + holders.size()));
      // One user fills the store and ends normally while the writer still runs.
      const pid_t filler = Start({"fill=94", "operations=0", "hold=1"});
      ASSERT_NO_FATAL_FAILURE(WaitUntil(board_->storesDone, stores + 94));
      const pid_t writer = Start({"operations=0", "stop=1", Option("ended", ended + (kill.witness ? 0 : 1))});
      ASSERT_NO_FATAL_FAILURE(WaitUntil(board_->startsDone, starts + holders.size() + 2));
      if (!kill.witness) {
        board_->release = 1;
        EXPECT_EQ(WaitForUser(filler), 0);
      }
      const bool stoppedThere = (WaitUntil(board_->stopped, stopped + 1), board_->stopped.load() > stopped);
      KillUser(writer);
      ASSERT_TRUE(stoppedThere);

      const unsigned rebuilds = board_->rebuilds.load(), resets = board_->resets.load();
      ExpectNormalEnds({Start({"operations=100", "check=1"})});
      EXPECT_EQ(board_->rebuilds.load() + board_->resets.load(), rebuilds + resets + 1) << "a rebuild each time";
      EXPECT_EQ(board_->rebuilds.load() - rebuilds, kill.witness ? 0u : 1u);
      board_->release = 1;
      if (kill.witness) holders.push_back(filler);
      ExpectNormalEnds(holders);
      ExpectOnlySoundReads();
      EXPECT_FALSE(DeviceFileExists(kMarkerPath));
    }
  }
}

TEST_F(FileCacheUsersTest, WriterKilledAtRandomLeavesNoWrongRead) {
  std::mt19937 random(11);
  for (unsigned kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    // Every other kill happens while a second user stores and reads beside the writer.
    const bool witness = kill % 2 == 1;
    board_->release = 0;
    const unsigned stores = board_->storesDone.load();
    std::vector<pid_t> holders;
    if (witness) {
      holders.push_back(Start({"id=1", "users=2", Option("operations", kOperations / 3), "hold=1",
                               Option("seed", 500 + kill)}));
    }
    const pid_t writer = Start({"id=0", "users=2", "forever=1", Option("seed", 300 + kill)});
    WaitUntil(board_->storesDone, stores + 20);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
    KillUser(writer);
    ++killed_;
    const unsigned rebuilds = board_->rebuilds.load();
    ExpectNormalEnds({Start({"operations=100", "check=1", Option("seed", 400 + kill)})});
    if (!witness) {
      EXPECT_EQ(board_->rebuilds.load(), rebuilds + 1) << "the only user was killed";
    }
    board_->release = 1;
    ExpectNormalEnds(holders);
  }
  ExpectOnlySoundReads();
}

}  // namespace
