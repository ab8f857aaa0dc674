// The UI thread's dispatcher: posts from any thread, run in the order of posting on
// the thread that runs the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/dravik/CThreadDispatcher.h"
#include "support/generous_wait.h"

namespace {

using dravik::CThreadDispatcher;

// Records the order in which calls run and on which thread; counts disposals.
struct Journal {
  // Held by the posting threads around `posted` and the post itself. The results of the runs,
  // `ran` and `threads`, are written without it, which holds only as long as every call runs on
  // the one thread that also reads them.
  std::mutex lock;
  std::vector<int> posted;  // sequence numbers in the order of posting
  std::vector<int> ran;
  std::set<std::thread::id> threads;
  std::atomic<int> disposed{0};
};

// Must be created with new, since Dispose deletes it. The journal is only pointed to and has to
// outlive every call still in the queue.
class RecordingCall final : public dravik::DispatcherCall {
 public:
  RecordingCall(Journal* journal, int sequence) : journal_(journal), sequence_(sequence) {}
  void Invoke() override {
    journal_->ran.push_back(sequence_);
    journal_->threads.insert(std::this_thread::get_id());
  }
  void Dispose() override {
    // Counted before the delete, because the pointer to the journal goes away with the object.
    ++journal_->disposed;
    delete this;
  }

 private:
  Journal* journal_;
  int sequence_;
};

// Stops the loop from inside a call that the loop is running, and counts its runs so that a test
// can tell the stop was really asked for.
class StoppingCall final : public dravik::DispatcherCall {
 public:
  explicit StoppingCall(int* runs) : runs_(runs) {}
  void Invoke() override {
    ++*runs_;
    CThreadDispatcher::GetDispatcherForThread(0)->StopLoop();
  }
  void Dispose() override { delete this; }

 private:
  int* runs_;
};

CThreadDispatcher* Ui() { return CThreadDispatcher::GetDispatcherForThread(0); }

class DispatcherTest : public ::testing::Test {
 protected:
  // The dispatcher is shared by all the tests of the process. A call left in the queue would run
  // in a later test and write to a journal that has gone out of scope with its own test.
  void TearDown() override { EXPECT_EQ(Ui()->PendingCount(), 0u); }
};

TEST_F(DispatcherTest, TheUiThreadsDispatcherIsOneAndOtherThreadsHaveNone) {
  ASSERT_NE(Ui(), nullptr);
  EXPECT_EQ(Ui(), CThreadDispatcher::GetDispatcherForThread(0));
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThread(7), nullptr);
}

TEST_F(DispatcherTest, PostsFromSeveralThreadsAllRunOnceOnTheLoopsThreadInOrderOfPosting) {
  Journal journal;
  // 6 threads with 300 posts each make 1800 calls, enough for the posts to overlap with the
  // running loop.
  constexpr int kThreads = 6, kPerThread = 300;
  std::vector<std::thread> posters;
  std::atomic<int> nextSequence{0};
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        // The sequence is taken under the journal's lock together with the post,
        // so that it records the order in which posts reached the queue.
        std::lock_guard<std::mutex> guard(journal.lock);
        const int sequence = nextSequence++;
        journal.posted.push_back(sequence);
        Ui()->Post(Ui()->GetNextID(), new RecordingCall(&journal, sequence));
      }
    });
  }
  // The loop runs on this thread while the posts come.
  for (DWORD waited = 0; journal.ran.size() < kThreads * kPerThread && waited < kGenerousMs; ++waited)
    Ui()->RunFor(1);
  // The posters are joined first, so no post can come after the final run below. That run picks up
  // what arrived after the last RunFor, and from here on `posted` can be read without the lock.
  for (auto& poster : posters) poster.join();
  Ui()->RunUntilIdle();
  EXPECT_EQ(journal.ran, journal.posted);
  EXPECT_EQ(journal.disposed.load(), kThreads * kPerThread);
  ASSERT_EQ(journal.threads.size(), 1u);
  EXPECT_EQ(*journal.threads.begin(), std::this_thread::get_id());
}

TEST_F(DispatcherTest, CallIdsAreFreshAcrossThreads) {
  // All four lists exist before a thread starts, and each thread appends to its own, so the
  // references stay valid and no lock is needed.
  std::vector<std::vector<DWORD>> ids(4);
  std::vector<std::thread> threads;
  for (auto& list : ids)
    threads.emplace_back([&list] {
      for (int i = 0; i < 1000; ++i) list.push_back(Ui()->GetNextID());
    });
  for (auto& thread : threads) thread.join();
  std::set<DWORD> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // 4 lists of 1000 ids give 4000 entries only if none repeats, since the set would drop a
  // duplicate.
  EXPECT_EQ(all.size(), 4000u);
  EXPECT_EQ(all.count(0), 0u);
}

TEST_F(DispatcherTest, PostReturnsTheCallIdAtOnceAndRunsNothing) {
  Journal journal;
  // The id given back is the one passed in; Post does not draw a new one.
  EXPECT_EQ(Ui()->Post(4711, new RecordingCall(&journal, 1)), 4711u);
  EXPECT_EQ(Ui()->PendingCount(), 1u);
  EXPECT_TRUE(journal.ran.empty());
  EXPECT_EQ(Ui()->RunUntilIdle(), 1u);
  EXPECT_EQ(journal.ran, std::vector<int>{1});
}

TEST_F(DispatcherTest, RunUntilStoppedEndsAfterTheCallThatStopsIt) {
  Journal journal;
  int stops = 0;
  Ui()->Post(1, new RecordingCall(&journal, 1));
  Ui()->Post(2, new StoppingCall(&stops));
  Ui()->Post(3, new RecordingCall(&journal, 3));
  // The first call runs and the second stops the loop, so the third is still queued when the run
  // returns true.
  EXPECT_TRUE(Ui()->RunUntilStopped(kGenerousMs));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(journal.ran, std::vector<int>{1});
  EXPECT_EQ(Ui()->PendingCount(), 1u);
  // The third call must be taken out here, or TearDown would find it pending and it would outlive
  // its journal.
  EXPECT_EQ(Ui()->DiscardPending(), 1u);
}

TEST_F(DispatcherTest, RunUntilStoppedGivesFalseWhenItsBoundRunsOut) {
  Journal journal;
  Ui()->Post(1, new RecordingCall(&journal, 1));
  // False tells that the time ran out, not that nothing ran: the queued call was carried out all
  // the same.
  EXPECT_FALSE(Ui()->RunUntilStopped(5));
  EXPECT_EQ(journal.ran, std::vector<int>{1});
}

TEST_F(DispatcherTest, AStopOutsideARunIsForgotten) {
  int stops = 0;
  Ui()->StopLoop();
  Ui()->Post(1, new StoppingCall(&stops));
  Ui()->RunUntilIdle();  // stops nothing: no run in progress
  // Two stops came before this run, one with an empty queue and one from the call inside
  // RunUntilIdle. Neither may end it, so it lasts its 5 ms and gives false.
  EXPECT_FALSE(Ui()->RunUntilStopped(5));
  EXPECT_EQ(stops, 1);
}

TEST_F(DispatcherTest, AStopFromAnotherThreadEndsTheRun) {
  std::atomic<bool> ended{false};
  // A stop before the run begins is forgotten; the first one during it ends it.
  std::thread stopper([&] {
    while (!ended) {
      Ui()->StopLoop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(Ui()->RunUntilStopped(kGenerousMs));
  // Has to be set before the join, since the stopper loops until it sees it.
  ended = true;
  stopper.join();
}

TEST_F(DispatcherTest, DiscardPendingDisposesUnrunCalls) {
  Journal journal;
  Ui()->Post(1, new RecordingCall(&journal, 1));
  Ui()->Post(2, new RecordingCall(&journal, 2));
  EXPECT_EQ(Ui()->DiscardPending(), 2u);
  // Disposing is how an unrun call is released, so both must be disposed although neither was
  // invoked.
  EXPECT_EQ(journal.disposed.load(), 2);
  EXPECT_TRUE(journal.ran.empty());
  EXPECT_EQ(Ui()->PendingCount(), 0u);
}

}  // namespace
