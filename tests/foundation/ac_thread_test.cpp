// AcThread under a real second thread: the pause handshake, stop and resume, the
// worker's own calls, priority raising, exit codes and the forced end.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "foundation/AcThread.h"
#include "platform/com.h"
#include "platform/events.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "support/logged_test.h"

namespace {

// Long enough for a wrongly released waiter to show itself; never a time asserted.
constexpr DWORD kSettleMs = 200;

class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(handle_); }
  bool WaitFor(DWORD ms) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

// A worker at priority 4 whose steps run `body` (a short sleep when none is set).
// Its waits are limited, so that a worker that fails to end fails the test instead
// of holding it up.
class TestWorker : public AcThread {
 public:
  explicit TestWorker(DWORD waitLimitMs = kGenerousMs)
      : AcThread(u"TestWorker", THREAD_PRIORITY_BELOW_NORMAL, waitLimitMs) {}
  ~TestWorker() override { Stop(TRUE); }

  std::function<BOOL(int step)> body;
  std::atomic<int> steps{0};
  std::atomic<bool> inStep{false};
  std::atomic<int> lastPriority{-1};

 protected:
  BOOL Step() override {
    inStep = true;
    const int step = steps + 1;
    BOOL goOn = TRUE;
    if (body) {
      goOn = body(step);
    } else {
      Sleep(1);
    }
    lastPriority = GetThreadPriority(GetCurrentThread());
    steps = step;
    inStep = false;
    return goOn;
  }
};

// A step that reports it has begun and then waits to be let go.
struct StepGate {
  Event entered;
  Event release;
};

class AcThreadTest : public LoggedTest {
 protected:
  void TearDown() override {
    platform::testing::SetComJoinRefused(false);
    LoggedTest::TearDown();
  }

  bool WaitForSteps(const TestWorker& worker, int atLeast) {
    return EventuallyTrue([&] { return worker.steps >= atLeast; });
  }
  // Pause(1) from another thread while the worker is blocked inside `gate`'s step:
  // it must not return before that step ends, and no step runs after it returns.
  void ExpectPauseWaitsForTheStep(TestWorker& worker, StepGate& gate) {
    ASSERT_TRUE(gate.entered.WaitFor(kGenerousMs));
    const std::u16string_view raised = u"AcThread::Pause(1) : Thread priority upgrade from 4 to 3";
    const std::size_t raisedBefore = Count(raised);
    Event pauseReturned;
    BOOL pauseResult = 0;
    std::thread controller([&] {
      pauseResult = worker.Pause(TRUE);
      pauseReturned.Set();
    });
    // The controller (normal priority) raises the worker, then waits.
    EXPECT_TRUE(WaitForLine(raised, raisedBefore));
    EXPECT_FALSE(pauseReturned.WaitFor(kSettleMs)) << "Pause returned while a step was running";
    const int stepsBefore = worker.steps;
    gate.release.Set();
    EXPECT_TRUE(pauseReturned.WaitFor(kGenerousMs));
    controller.join();
    EXPECT_EQ(pauseResult, 1);
    EXPECT_FALSE(worker.inStep);
    const int stepsWhenPaused = worker.steps;
    EXPECT_EQ(stepsWhenPaused, stepsBefore + 1);
    Sleep(kSettleMs);
    EXPECT_EQ(worker.steps, stepsWhenPaused) << "a step ran while paused";
  }
};

TEST_F(AcThreadTest, PauseWithWaitReturnsOnlyBetweenTwoSteps) {
  TestWorker worker;
  StepGate gate;
  worker.body = [&](int step) {
    if (step == 3) {
      gate.entered.Set();
      gate.release.WaitFor(INFINITE);
    }
    return TRUE;
  };
  worker.Start();
  ExpectPauseWaitsForTheStep(worker, gate);
  EXPECT_TRUE(capture_.Contains(u"AcThread::_ThreadRunningFunction(paused) : Thread = TestWorker"));
  EXPECT_TRUE(capture_.Contains(u"<<< AcThread::Pause(1) : Thread = TestWorker"));
  EXPECT_TRUE(capture_.Contains(u">>> AcThread::Pause : Thread = TestWorker"));
  EXPECT_EQ(worker.lastPriority.load(), THREAD_PRIORITY_NORMAL) << "raised while the controller waited";

  const int steps = worker.steps;
  EXPECT_EQ(worker.Resume(), 1);
  EXPECT_TRUE(WaitForLine(u"AcThread::_ThreadRunningFunction(resumed) : Thread = TestWorker"));
  ASSERT_TRUE(WaitForSteps(worker, steps + 2));
  EXPECT_EQ(worker.lastPriority.load(), THREAD_PRIORITY_BELOW_NORMAL) << "the stored priority is back";
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

TEST_F(AcThreadTest, HandshakeHoldsForAWorkerStartedAgainAfterAStop) {
  TestWorker worker;
  StepGate gate;
  std::atomic<bool> block{false};
  worker.body = [&](int) {
    if (block.exchange(false)) {
      gate.entered.Set();
      gate.release.WaitFor(INFINITE);
    }
    return TRUE;
  };
  worker.Start();
  ASSERT_TRUE(WaitForSteps(worker, 1));
  ASSERT_EQ(worker.Stop(TRUE), 2u);  // leaves the paused event set

  block = true;
  worker.Start();
  ExpectPauseWaitsForTheStep(worker, gate);
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

TEST_F(AcThreadTest, StopWinsOverAPauseRequest) {
  TestWorker worker;
  StepGate gate;
  worker.body = [&](int step) {
    if (step == 1) {
      gate.entered.Set();
      gate.release.WaitFor(INFINITE);
    }
    return TRUE;
  };
  worker.Start();
  ASSERT_TRUE(gate.entered.WaitFor(kGenerousMs));
  DWORD stopResult = 0;
  std::thread controller([&] { stopResult = worker.Stop(TRUE); });
  // Logged once the stop request is set and Stop's own Resume is over.
  ASSERT_TRUE(WaitForLine(u"AcThread::Stop(1) : Thread priority upgrade from 4 to 3"));
  EXPECT_EQ(worker.Pause(FALSE), 1);
  gate.release.Set();
  controller.join();

  EXPECT_EQ(stopResult, 2u);
  EXPECT_EQ(worker.steps, 1);
  EXPECT_FALSE(capture_.Contains(u"(paused)"));
  EXPECT_TRUE(capture_.Contains(u"AcThread::_ThreadRunningFunction(stopped) : Thread = TestWorker"));
  EXPECT_TRUE(capture_.Contains(u"AcThread::Stop(1) : Thread = TestWorker"));
}

TEST_F(AcThreadTest, StopFromTheWorkersOwnStepEndsTheLoopAfterThatStep) {
  TestWorker worker;
  std::atomic<DWORD> stopResult{0};
  worker.body = [&](int step) {
    if (step == 3) stopResult = worker.Stop(TRUE);
    return TRUE;
  };
  worker.Start();
  ASSERT_TRUE(WaitForLine(u"AcThread::_ThreadRunningFunction(exit) : Thread = TestWorker"));
  EXPECT_EQ(stopResult.load(), 1u);
  EXPECT_EQ(worker.steps, 3);
  EXPECT_TRUE(capture_.Contains(u"AcThread::Stop : Thread = TestWorker"));
  EXPECT_TRUE(capture_.Contains(u"(stopped) : Thread = TestWorker"));
  EXPECT_EQ(worker.Stop(TRUE), 1u) << "already stopped";
}

TEST_F(AcThreadTest, AWorkerPausingItselfWaitsForResume) {
  TestWorker worker;
  worker.body = [&](int step) {
    if (step == 2) worker.Pause(TRUE);  // on the worker itself: only the request
    return TRUE;
  };
  worker.Start();
  ASSERT_TRUE(WaitForLine(u"(paused) : Thread = TestWorker"));
  Sleep(kSettleMs);
  EXPECT_EQ(worker.steps, 2);
  EXPECT_EQ(worker.Resume(), 1);
  ASSERT_TRUE(WaitForSteps(worker, 4));
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

// The step finds no work, and before it pauses itself a controller brings work and
// resumes the worker: that Resume must not be lost to the step's own pause.
TEST_F(AcThreadTest, AResumeThatComesWhileAStepPausesItselfIsNotLost) {
  TestWorker worker;
  std::atomic<bool> work{false};
  std::atomic<bool> worked{false};
  worker.body = [&](int step) {
    if (work.exchange(false)) {
      worked = true;
      return TRUE;
    }
    if (step == 1) {
      std::thread controller([&] {
        work = true;
        worker.Resume();
      });
      controller.join();
    }
    worker.Pause(FALSE);
    return TRUE;
  };
  worker.Start();
  ASSERT_TRUE(WaitForSteps(worker, 2));
  EXPECT_TRUE(worked);
  // With nothing more to do it pauses itself again and stays paused.
  ASSERT_TRUE(WaitForLine(u"(paused) : Thread = TestWorker"));
  Sleep(kSettleMs);
  EXPECT_EQ(worker.steps, 3);
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

// As above, but the controller pauses with waiting right after its Resume: the worker's
// own pause must not stand in for the controller's and be withdrawn.
TEST_F(AcThreadTest, AWaitingPauseAfterThatResumeStillStopsTheWorker) {
  TestWorker worker;
  Event pauseReturned;
  std::thread controller;
  worker.body = [&](int step) {
    if (step == 1) {
      controller = std::thread([&] {
        worker.Resume();
        worker.Pause(TRUE);
        pauseReturned.Set();
      });
      // Logged once the controller's request is set, as it begins to wait.
      EXPECT_TRUE(WaitForLine(u"AcThread::Pause(1) : Thread priority upgrade from 4 to 3"));
      worker.Pause(FALSE);
    }
    return TRUE;
  };
  worker.Start();
  EXPECT_TRUE(pauseReturned.WaitFor(kGenerousMs)) << "the controller's pause was dropped";
  Sleep(kSettleMs);
  EXPECT_EQ(worker.steps, 1) << "a step ran while paused";
  EXPECT_EQ(worker.Stop(TRUE), 2u);
  controller.join();
}

TEST_F(AcThreadTest, AStepThatReturnsZeroEndsWithExitCodeOneEvenWhileAStopWaits) {
  TestWorker worker;
  StepGate gate;
  worker.body = [&](int) {
    gate.entered.Set();
    gate.release.WaitFor(INFINITE);
    return FALSE;
  };
  worker.Start();
  ASSERT_TRUE(gate.entered.WaitFor(kGenerousMs));
  DWORD stopResult = 0;
  std::thread controller([&] { stopResult = worker.Stop(TRUE); });
  ASSERT_TRUE(WaitForLine(u"AcThread::Resume() : Thread = TestWorker"));
  gate.release.Set();
  controller.join();
  EXPECT_EQ(stopResult, 1u);
  EXPECT_FALSE(capture_.Contains(u"(stopped)"));
  EXPECT_TRUE(capture_.Contains(u"(exit) : Thread = TestWorker"));
}

TEST_F(AcThreadTest, StopOnAPausedWorkerFreesItAndReturnsTwo) {
  TestWorker worker;
  worker.Start();
  ASSERT_TRUE(WaitForSteps(worker, 1));
  ASSERT_EQ(worker.Pause(TRUE), 1);
  EXPECT_EQ(worker.Stop(TRUE), 2u);
  EXPECT_TRUE(capture_.Contains(u"AcThread::Stop(1) : Thread priority upgrade from 4 to 3"));
  EXPECT_TRUE(capture_.Contains(u"(resumed) : Thread = TestWorker"));
  EXPECT_TRUE(capture_.Contains(u"(stopped) : Thread = TestWorker"));
  EXPECT_EQ(worker.Stop(TRUE), 0u) << "the handle is gone";
  EXPECT_EQ(worker.Pause(TRUE), 0);
}

TEST_F(AcThreadTest, AStopRightAfterStartStopsTheWorker) {
  TestWorker worker;
  worker.Start();
  EXPECT_EQ(worker.Stop(TRUE), 2u) << "the worker counts as running from Start on";
  EXPECT_TRUE(capture_.Contains(u"(stopped) : Thread = TestWorker"));
}

TEST_F(AcThreadTest, StartWhileAliveDoesNothingAndStartAfterTheEndMakesANewWorker) {
  TestWorker worker;
  std::atomic<bool> finish{false};
  worker.body = [&](int) { return finish ? FALSE : TRUE; };
  worker.Start();
  worker.Start();
  EXPECT_EQ(Count(u"is running. (TestWorker)"), 1u);
  EXPECT_TRUE(capture_.Contains(u"TP TestWorker 4"));

  finish = true;
  ASSERT_TRUE(WaitForLine(u"(exit) : Thread = TestWorker"));
  const int steps = worker.steps;
  finish = false;
  worker.Pause(FALSE);  // a request left over on a stopped worker; Start clears it
  worker.Start();
  EXPECT_EQ(Count(u"is running. (TestWorker)"), 2u);
  EXPECT_TRUE(WaitForSteps(worker, steps + 2));
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

TEST_F(AcThreadTest, PausingAPausedWorkerAgainReturnsAtOnce) {
  TestWorker worker;
  worker.Start();
  ASSERT_TRUE(WaitForSteps(worker, 1));
  ASSERT_EQ(worker.Pause(TRUE), 1);
  EXPECT_FALSE(capture_.Contains(u"AcThread: pause before resumed"));
  Sleep(kSettleMs);  // the worker clears the request just after it reports standing still

  EXPECT_EQ(worker.Pause(TRUE), 1);  // the paused event is still set
  EXPECT_EQ(Count(u"AcThread: pause before resumed"), 1u);
  const std::size_t pauses = Count(u"<<< AcThread::Pause");
  EXPECT_EQ(worker.Pause(TRUE), 1);
  EXPECT_EQ(Count(u"<<< AcThread::Pause"), pauses) << "a further Pause logs nothing";
  EXPECT_EQ(Count(u"AcThread: pause before resumed"), 1u);
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

TEST_F(AcThreadTest, AWorkerThatWasNeverStartedHoldsNoThread) {
  {
    TestWorker worker;
    EXPECT_EQ(worker.Pause(TRUE), 0);
    EXPECT_EQ(worker.Resume(), 0);
    EXPECT_EQ(worker.SetPriority(2), 0);
    EXPECT_EQ(worker.Stop(TRUE), 0u);
  }
  EXPECT_TRUE(capture_.Contains(u"AcThread::~AcThread() : Thread = TestWorker"));
  EXPECT_FALSE(capture_.Contains(u"AcThread::Resume()"));
}

TEST_F(AcThreadTest, TheWorkerIsInCOMsMultithreadedApartment) {
  TestWorker worker;
  std::atomic<HRESULT> join{E_FAIL};
  worker.body = [&](int) {
    join = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
    return FALSE;
  };
  worker.Start();
  ASSERT_TRUE(WaitForLine(u"(exit) : Thread = TestWorker"));
  EXPECT_EQ(join.load(), S_FALSE) << "joined already by the run loop";
}

TEST_F(AcThreadTest, AWorkerRunsOnWhenCOMCannotBeJoined) {
  platform::testing::SetComJoinRefused(true);
  TestWorker worker;
  worker.Start();
  ASSERT_TRUE(WaitForSteps(worker, 2));
  EXPECT_TRUE(capture_.Contains(u"CoInitialize NG in athread"));
  EXPECT_EQ(worker.Stop(TRUE), 2u);
}

TEST_F(AcThreadTest, DestroyingAStuckWorkerEndsItByForceWithExitCodeThree) {
  Event stuck;
  {
    TestWorker worker(kSettleMs);
    worker.body = [&stuck](int) -> BOOL {
      stuck.Set();
      for (;;) Sleep(1000);  // never returns, and touches nothing of the worker
    };
    worker.Start();
    ASSERT_TRUE(stuck.WaitFor(kGenerousMs));
  }
  EXPECT_TRUE(capture_.Contains(u"AcThread: Pause thread end time out!"));  // the derived Stop
  EXPECT_TRUE(capture_.Contains(u"AcThread: Wait thread end time out and terminated by force"));
  EXPECT_TRUE(capture_.Contains(u"left running detached, exit code 3"));
}

}  // namespace
