// Initialising the scheduler again, with or without a shut-down in between: nothing
// survives that names a buffer of the old pool or the state of an old list. Reloading
// the list while the decode thread is paused.
#include <gtest/gtest.h>

#include <vector>

#include "scheduler/scheduler_fixture.h"

namespace {

using namespace scheduler_fixture;

using SchedulerLifecycleTest = SchedulerTest;

TEST_F(SchedulerLifecycleTest, SecondInitRebuildsThePoolWithoutStaleBuffers) {
  MakeList(6);
  InitAndReset();
  provider_.PreDecode();
  ASSERT_TRUE(IsWholePictureIn(BufferedPicture(0), ItemColour(0)));

  provider_.Init(&source_, &listener_, nullptr, nullptr);
  EXPECT_TRUE(BufferedPicture(0).bytes.empty()) << "the slots forgot the old pool's buffers";
  // Every item gets a buffer of its own from the new pool.
  for (DWORD item : {4u, 5u, 0u, 1u}) {
    bool ok = false;
    Forced(item, &ok);
    ASSERT_TRUE(ok) << item;
  }
  for (DWORD item : {4u, 5u, 0u, 1u}) {
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  }
}

TEST_F(SchedulerLifecycleTest, ListAfterAShutDownStartsWithoutOldFailures) {
  AddBrokenItem(0);
  InitAndReset();
  provider_.PreDecode();
  ASSERT_TRUE(provider_.IsImageCorrupt(0));

  provider_.Deinit();
  WriteDeviceFile(ItemPath(0), ItemJpeg(0));
  InitAndReset();
  EXPECT_FALSE(provider_.IsImageCorrupt(0));
  provider_.PreDecode();
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(0), ItemColour(0)));
}

// A list reload as the facade makes it: pause with waiting, ResetItems, PreDecode, and
// only then resume. The thread must not decode beside the first decodes.
TEST_F(SchedulerLifecycleTest, ListReloadKeepsTheThreadPausedUntilTheCallerResumes) {
  MakeList(20);
  InitAndReset();
  RunAround(10);
  const std::size_t setUpsBefore = DecodesSetUp().size();

  provider_.ResetItems();
  provider_.PreDecode();
  EXPECT_FALSE(capture_.Contains(u"AcThread::Resume()")) << "ResetItems resumed the paused thread";
  const std::vector<DWORD> setUps = DecodesSetUp();
  EXPECT_EQ(std::vector<DWORD>(setUps.begin() + setUpsBefore, setUps.end()), (std::vector<DWORD>{0, 1, 2, 3}));

  const std::size_t done = Count(u"Finish all decode task for current.");
  provider_.Resume();
  ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
  for (DWORD item = 0; item <= 12; ++item) {
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  }
}

}  // namespace
