/*
 * Drives QTask through a scripted subclass whose steps move a test clock, so deadlines and
 * recorded ticks come out as exact numbers. The fixture installs that clock before a test and puts
 * the real one back afterwards. Tests call RunFor, RunToEnd and Reset in various orders, then read
 * the task's public fields to see which steps ran and what state was left.
 */
#include "engine/QTask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "caps/caps.h"
#include "foundation/CountedAllocation.h"
#include "platform/clock.h"

namespace {

// A task that runs a fixed number of steps, each advancing the test clock by a set
// number of milliseconds, and records whether each step saw the synchronous flag.
class ScriptedTask : public QTask {
 public:
  ScriptedTask(int steps, DWORD msPerStep) : stepsLeft_(steps), msPerStep_(msPerStep) {}

  // The clock moves before the return, so a task's end tick includes its last step: one step of 7
  // ms ends at kStart + 7. The result is set only on the step that returns 0.
  int Step() override {
    ++stepsRun;
    sawSynchronous.push_back(m_Synchronous);
    platform::testing::AdvanceTestClock(msPerStep_);
    // The count drops before the test, so a task built with 1 step ends on its first call.
    if (--stepsLeft_ > 0) return 1;
    m_Result = kResultDone;
    return 0;
  }

  int stepsRun = 0;
  std::vector<BYTE> sawSynchronous;

 private:
  int stepsLeft_;
  DWORD msPerStep_;
};

class QTaskTest : public ::testing::Test {
 protected:
  // A nonzero start tick lets the checks tell a recorded tick from the 0 that Reset leaves.
  void SetUp() override { platform::testing::UseTestClock(kStart, SYSTEMTIME{2009, 10, 3, 7, 12, 0, 0, 0}); }
  void TearDown() override { platform::testing::UseRealClock(); }
  static constexpr DWORD kStart = 100000;
};

TEST_F(QTaskTest, SliceRunsUntilTheDeadlineAndStopsAfterTheStepThatReachesIt) {
  ScriptedTask task(10, 2);
  task.RunFor(GetTickCount() + 5);
  // Steps end at +2, +4, +6: the deadline is checked after each, so the third overruns it.
  EXPECT_EQ(task.stepsRun, 3);
  EXPECT_EQ(task.m_RunState, QTask::kRunRunning);
  EXPECT_EQ(task.m_StartTick, kStart);
  EXPECT_EQ(task.m_EndTick, 0u);
  // The second slice begins at +6 with its deadline at +11. Steps end at +8, +10 and +12, so three
  // more run.
  task.RunFor(GetTickCount() + 5);
  EXPECT_EQ(task.stepsRun, 6);
}

TEST_F(QTaskTest, PastDeadlineRunsExactlyOneStep) {
  ScriptedTask task(10, 1);
  // The step comes before the deadline check, so even a slice that is already late makes progress.
  task.RunFor(GetTickCount() - 1);
  EXPECT_EQ(task.stepsRun, 1);
  EXPECT_EQ(task.m_RunState, QTask::kRunRunning);
  EXPECT_EQ(task.m_StartTick, kStart);
}

TEST_F(QTaskTest, FirstStepThatEndsFinishesTheTaskWithBothTicks) {
  ScriptedTask task(1, 7);
  task.RunFor(GetTickCount());
  EXPECT_EQ(task.stepsRun, 1);
  EXPECT_EQ(task.m_RunState, QTask::kRunFinished);
  EXPECT_EQ(task.m_StartTick, kStart);
  EXPECT_EQ(task.m_EndTick, kStart + 7);
  EXPECT_EQ(task.m_Result, QTask::kResultDone);
}

TEST_F(QTaskTest, FinishedTaskIgnoresSlicesAndRunToEnd) {
  ScriptedTask task(2, 1);
  task.RunToEnd();
  ASSERT_EQ(task.m_RunState, QTask::kRunFinished);
  const DWORD start = task.m_StartTick;
  const DWORD end = task.m_EndTick;
  // Moving the clock makes a rewritten start or end tick differ from the saved ones.
  platform::testing::AdvanceTestClock(50);
  task.RunFor(GetTickCount() + 100);
  EXPECT_EQ(task.stepsRun, 2);
  EXPECT_EQ(task.m_Synchronous, 1) << "a slice on a finished task changes no field";
  task.RunToEnd();
  EXPECT_EQ(task.stepsRun, 2);
  // Unlike a slice, a repeated RunToEnd does touch the finished task: the flag falls from 1 to 0
  // although no step runs.
  EXPECT_EQ(task.m_Synchronous, 0);
  EXPECT_EQ(task.m_StartTick, start);
  EXPECT_EQ(task.m_EndTick, end);
  EXPECT_EQ(task.m_RunState, QTask::kRunFinished);
}

TEST_F(QTaskTest, RunToEndContinuesARunningTaskSynchronously) {
  ScriptedTask task(5, 3);
  task.RunFor(GetTickCount());
  ASSERT_EQ(task.stepsRun, 1);
  task.RunToEnd();
  EXPECT_EQ(task.stepsRun, 5);
  EXPECT_EQ(task.sawSynchronous, (std::vector<BYTE>{0, 1, 1, 1, 1}));
  EXPECT_EQ(task.m_Synchronous, 1) << "stays set after the run until the next reset";
  EXPECT_EQ(task.m_StartTick, kStart);
  // Five steps of 3 ms are counted from the slice that started the task, not from the later
  // RunToEnd.
  EXPECT_EQ(task.m_EndTick, kStart + 15);
}

TEST_F(QTaskTest, DeadlineIsComparedAsAnUnsignedTickCount) {
  platform::testing::UseTestClock(0xFFFFFFFEu, SYSTEMTIME{2009, 10, 3, 7, 12, 0, 0, 0});
  ScriptedTask task(100, 1);
  // The deadline wraps to 3; the clock, still near the top of the range, is at or past it.
  task.RunFor(GetTickCount() + 5);
  // After one step the clock reads 0xFFFFFFFF, which is above 3 as an unsigned number. A signed
  // difference would give 4 ms left and let more steps run.
  EXPECT_EQ(task.stepsRun, 1);
}

TEST_F(QTaskTest, ResetEmptiesTheInputsAndLeavesAnExternalBlockAlone) {
  ScriptedTask task(1, 1);
  std::vector<BYTE> block(64, 0xAB);
  std::memcpy(task.m_Path, u"\\a.jpg", sizeof(u"\\a.jpg"));
  std::memcpy(task.m_PreRenderedPath, u"\\b.jpg", sizeof(u"\\b.jpg"));
  task.m_LastWriteTime = FILETIME{1, 2};
  task.m_CacheInfo.sourceWidth = 640;
  task.m_CacheInfo.cachedWidth = 256;
  task.UseExternalOutput(block.data(), static_cast<DWORD>(block.size()));
  task.m_UsedCache = 1;
  task.m_NeedSave = 1;
  // Running to the end gives the result, state, flag and ticks values that Reset then has to
  // clear.
  task.RunToEnd();
  task.Reset();
  EXPECT_EQ(task.m_Path[0], 0);
  EXPECT_EQ(task.m_PreRenderedPath[0], 0);
  EXPECT_EQ(task.m_Cacher, nullptr);
  EXPECT_EQ(task.m_LastWriteTime.dwLowDateTime, 0u);
  EXPECT_EQ(task.m_LastWriteTime.dwHighDateTime, 0u);
  EXPECT_EQ(task.m_CacheInfo.sourceWidth, 0u);
  EXPECT_EQ(task.m_CacheInfo.cachedWidth, 0u);
  EXPECT_EQ(task.m_CacheInfo.pixels.data, nullptr);
  EXPECT_EQ(task.m_CacheInfo.pixels.notOwned, 0);
  EXPECT_EQ(task.m_OutputCapacity, 0u);
  EXPECT_EQ(task.m_UsedCache, 0);
  EXPECT_EQ(task.m_NeedSave, 0);
  EXPECT_EQ(task.m_Result, QTask::kResultNone);
  EXPECT_EQ(task.m_RunState, QTask::kRunNew);
  EXPECT_EQ(task.m_Synchronous, 0);
  EXPECT_EQ(task.m_StartTick, 0u);
  EXPECT_EQ(task.m_EndTick, 0u);
  EXPECT_EQ(block, std::vector<BYTE>(64, 0xAB)) << "a block the task does not own is not freed";
}

TEST_F(QTaskTest, ResetFreesAnOwnedPixelBlockAndTheCachedJpeg) {
  ScriptedTask task(1, 1);
  ASSERT_TRUE(task.m_CacheInfo.pixels.AllocateImage(256, 128));
  ASSERT_EQ(CapsBufferCreate(100, &task.m_CacheInfo.jpeg), CERR_OK);
  task.RunToEnd();
  // Read after the run, so that only Reset lies between the two readings.
  const std::uint32_t withBlocks = UsedSize.load();
  task.Reset();
  EXPECT_EQ(task.m_CacheInfo.pixels.data, nullptr);
  EXPECT_EQ(task.m_CacheInfo.pixels.size, 0u);
  EXPECT_EQ(task.m_CacheInfo.jpeg, nullptr);
  EXPECT_GE(withBlocks - UsedSize.load(), 512u * 128u) << "the owned 256 x 128 block goes back";
}

}  // namespace
