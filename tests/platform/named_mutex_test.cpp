// Named mutexes across threads and processes: creation, recursion, timed waits,
// exclusion, and ownership taken over from an owner that died.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/root.h"
#include "support/child_process.h"
#include "support/generous_wait.h"
#include "support/temp_root.h"

namespace {

// One byte through a pipe: a child tells the parent it has reached a point.
struct Signal {
  // fds[0] is the end read from and fds[1] the end written to. A fork copies both, so the object
  // must exist before the child that uses it.
  int fds[2];
  Signal() { EXPECT_EQ(pipe(fds), 0); }
  ~Signal() {
    close(fds[0]);
    close(fds[1]);
  }
  // The pipe keeps the byte, so a Raise that comes before the matching read is not lost.
  void Raise() const { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  // Blocks until a byte arrives and takes it out, so one Raise lets one reader through.
  bool Await() const {
    char byte;
    return read(fds[0], &byte, 1) == 1;
  }
};

// A counter in memory shared with forked children.
struct SharedCounters {
  // Two independent signs of broken exclusion: `inside` is atomic and catches holders that
  // overlap, while `total` is a plain int whose updates get lost when they do.
  std::atomic<int> inside;
  int total;
  std::atomic<int> overlaps;
};

SharedCounters* MapSharedCounters() {
  // Only children forked after this call share the pages. The caller unmaps them.
  void* memory = mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(memory, MAP_FAILED);
  return new (memory) SharedCounters{};
}

// Adds to the counter `rounds` times under the mutex, noting any moment two
// holders were inside together.
void CountUnder(HANDLE mutex, SharedCounters* counters, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    // A failed ASSERT_ leaves this function only, so callers learn of it from the totals or from
    // HasFailure.
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // fetch_add returns the value before the addition, so anything but 0 means another holder is
    // already inside.
    if (counters->inside.fetch_add(1) != 0) counters->overlaps.fetch_add(1);
    // Reading and writing are split around a yield to give a second holder room to interfere. If
    // two both read 5, both write 6, and the total ends one short.
    int seen = counters->total;
    std::this_thread::yield();
    counters->total = seen + 1;
    counters->inside.fetch_sub(1);
    ASSERT_TRUE(ReleaseMutex(mutex));
  }
}

class NamedMutexTest : public TempRootTest {};

TEST_F(NamedMutexTest, SecondCreateOpensTheSameMutex) {
  HANDLE first = CreateMutexW(nullptr, FALSE, u"FIRST_MUTEX");
  ASSERT_NE(first, nullptr);
  // Creating and opening both return a handle; only the last error tells them apart.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexW(nullptr, FALSE, u"FIRST_MUTEX");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // The try must come from another thread, since this one already owns the mutex and would simply
  // take it again through the second handle.
  std::thread other([&] { EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT); });
  other.join();
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));

  // Once every handle is closed the mutex is gone, and the name makes a new one.
  HANDLE again = CreateMutexW(nullptr, FALSE, u"FIRST_MUTEX");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(NamedMutexTest, NamesAreSeparateOnEachRoot) {
  HANDLE here = CreateMutexW(nullptr, FALSE, u"ROOTED");
  ASSERT_NE(here, nullptr);
  std::string otherRoot = RootPath() + "/other";
  // The new root applies to names looked up from here on; the handle `here` stays with the mutex
  // of the first root.
  platform::SetRootDirectory(otherRoot);
  HANDLE there = CreateMutexW(nullptr, FALSE, u"ROOTED");
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_EQ(WaitForSingleObject(here, 0), WAIT_OBJECT_0);
  // This thread holds `here`, so a zero wait on `there` from another thread can succeed only if
  // the two are different mutexes.
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(there, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(there));
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(here));
  EXPECT_TRUE(CloseHandle(here));
  EXPECT_TRUE(CloseHandle(there));
}

TEST_F(NamedMutexTest, OwnershipIsRecursivePerThread) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"RECURSIVE");  // created, so owned at once
  ASSERT_NE(mutex, nullptr);
  // The second hold by the same thread. Two releases are then needed, and the first leaves one
  // hold.
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));

  // Probes from a fresh thread without waiting and gives the mutex back if it got it, so a probe
  // does not change who holds it.
  auto otherThreadGetsIt = [&] {
    DWORD result = WAIT_FAILED;
    std::thread other([&] {
      result = WaitForSingleObject(mutex, 0);
      if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    });
    other.join();
    return result;
  };
  EXPECT_EQ(otherThreadGetsIt(), WAIT_TIMEOUT);  // still held once
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(otherThreadGetsIt(), WAIT_OBJECT_0);

  // Both holds have been given back, so a third release is refused even on the thread that used to
  // own it.
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(NamedMutexTest, ReleaseByAThreadThatDoesNotOwnItLeavesItHeld) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"NOT_MINE");
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  // The other thread only stores its results, and they are checked after the join. The error is
  // read on the thread whose release failed, before its wait can replace it.
  BOOL released = TRUE;
  DWORD error = 0, waited = WAIT_FAILED;
  std::thread other([&] {
    released = ReleaseMutex(mutex);
    error = GetLastError();
    waited = WaitForSingleObject(mutex, 0);
  });
  other.join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error, ERROR_NOT_OWNER);
  EXPECT_EQ(waited, WAIT_TIMEOUT);  // still this thread's
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(NamedMutexTest, TimedWaitEndsWhileAnotherThreadOwnsIt) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"TIMED");
  ASSERT_NE(mutex, nullptr);
  std::atomic<bool> owned{false}, done{false};
  std::thread owner([&] {
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // Set only after the mutex is held, so the timed waits below cannot start early and win it.
    owned = true;
    while (!done) std::this_thread::yield();
    ReleaseMutex(mutex);
  });
  while (!owned) std::this_thread::yield();
  EXPECT_EQ(WaitForSingleObject(mutex, 30), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  // The owner lets go only after both waits have timed out, and the join makes sure the release
  // has happened before the last wait.
  done = true;
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, kGenerousMs), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(NamedMutexTest, ThreadsOfOneProcessExcludeEachOther) {
  SharedCounters counters{};
  std::vector<std::thread> threads;
  std::vector<HANDLE> handles;
  for (int t = 0; t < 4; ++t) {
    // Each thread gets its own handle to the one name, so exclusion has to work between handles
    // and not just within one. Four threads of 2000 rounds make 8000.
    handles.push_back(CreateMutexW(nullptr, FALSE, u"THREADS"));
    ASSERT_NE(handles.back(), nullptr);
  }
  for (HANDLE handle : handles) threads.emplace_back([&counters, handle] { CountUnder(handle, &counters, 2000); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counters.total, 8000);
  EXPECT_EQ(counters.overlaps.load(), 0);
  for (HANDLE handle : handles) CloseHandle(handle);
}

TEST_F(NamedMutexTest, ProcessesExcludeEachOther) {
  // Mapped before the forks, so that children and parent count in the same memory.
  SharedCounters* counters = MapSharedCounters();
  std::vector<pid_t> children;
  for (int c = 0; c < 3; ++c) {
    children.push_back(RunInChild([counters] {
      HANDLE mutex = CreateMutexW(nullptr, FALSE, u"PROCESSES");
      if (!mutex) return 1;
      CountUnder(mutex, counters, 2000);
      // A failure recorded in the child stays in the child's copy of the test state; the exit
      // status carries it to the parent.
      return ::testing::Test::HasFailure() ? 2 : 0;
    }));
  }
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"PROCESSES");
  ASSERT_NE(mutex, nullptr);
  // The parent competes as the fourth process: 4 times 2000 rounds is the 8000 expected below.
  CountUnder(mutex, counters, 2000);
  for (pid_t child : children) EXPECT_EQ(ChildExitStatus(child), 0);
  EXPECT_EQ(counters->total, 8000);
  EXPECT_EQ(counters->overlaps.load(), 0);
  CloseHandle(mutex);
  munmap(counters, sizeof(SharedCounters));
}

TEST_F(NamedMutexTest, ProcessesCreatingAtOnceGetOneMutex) {
  constexpr int kProcesses = 8;
  // `go` holds the children back until all are forked, so their creates fall close together, and
  // `finish` keeps them alive afterwards.
  Signal go, finish;
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kProcesses; ++c) {
    children.push_back(RunInChild([&] {
      char byte;
      if (read(go.fds[0], &byte, 1) != 1) return 1;
      HANDLE mutex = CreateMutexW(nullptr, FALSE, u"RACE");
      // One letter per child: 'c' created, 'o' opened, 'f' failed. A failure counts as neither, so
      // the sums below come out short.
      char outcome = !mutex ? 'f' : GetLastError() == ERROR_ALREADY_EXISTS ? 'o' : 'c';
      if (write(results[1], &outcome, 1) != 1) return 1;
      // Hold the handle until every process has created or opened it.
      if (read(finish.fds[0], &byte, 1) != 1) return 1;
      return 0;
    }));
  }
  // Each child takes one byte from the shared pipe, so there must be as many bytes as children.
  for (int c = 0; c < kProcesses; ++c) go.Raise();
  int made = 0, opened = 0;
  for (int c = 0; c < kProcesses; ++c) {
    char outcome = 0;
    ASSERT_EQ(read(results[0], &outcome, 1), 1);
    made += outcome == 'c';
    opened += outcome == 'o';
  }
  // Raised only once all the outcomes are in. If a child left earlier, the last handle could close
  // and a later create would make a second mutex, giving `made` as 2.
  for (int c = 0; c < kProcesses; ++c) finish.Raise();
  for (pid_t child : children) EXPECT_EQ(ChildExitStatus(child), 0);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(opened, kProcesses - 1);
  close(results[0]);
  close(results[1]);
}

TEST_F(NamedMutexTest, OwnerKilledLeavesItAbandonedAndOwned) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"ABANDONED");
  ASSERT_NE(mutex, nullptr);
  Signal holding;
  pid_t child = RunInChild([&] {
    HANDLE own = CreateMutexW(nullptr, FALSE, u"ABANDONED");
    if (!own || WaitForSingleObject(own, INFINITE) != WAIT_OBJECT_0) return 1;
    holding.Raise();
    // The child sleeps here holding the mutex until the kill ends it, so it never releases.
    pause();
    return 0;
  });
  ASSERT_TRUE(holding.Await());
  // Shows that the child really owns it, so the later result comes from its death.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  kill(child, SIGKILL);
  // Reaping the child makes sure it has ended before the wait that expects an abandoned mutex.
  waitpid(child, nullptr, 0);

  // WAIT_ABANDONED reports the lost owner and also grants ownership, so it needs a release just as
  // WAIT_OBJECT_0 does.
  EXPECT_EQ(WaitForSingleObject(mutex, kGenerousMs), WAIT_ABANDONED);
  // The waiter owns it now: another thread cannot have it until it is released.
  std::thread other([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); });
  other.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // consistent again
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedMutexTest, ThreadEndingWithoutReleaseLeavesItAbandoned) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"THREAD_ABANDONED");
  ASSERT_NE(mutex, nullptr);
  // The thread ends while holding the mutex. Its process and the handle live on, so the end of the
  // thread alone has to count as abandonment.
  std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0); });
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, kGenerousMs), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedMutexTest, UnnamedMutexIsPrivate) {
  // With no name there is nothing to find, so each call makes a mutex of its own: holding the
  // first leaves the second free.
  HANDLE first = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE second = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    ReleaseMutex(second);
  });
  other.join();
  ReleaseMutex(first);
  CloseHandle(first);
  CloseHandle(second);
}

}  // namespace
