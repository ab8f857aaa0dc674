// Initialising the scheduler again, with or without a shut-down in between: nothing
// survives that names a buffer of the old pool or the state of an old list. Reloading
// the list while the decode thread is paused.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "scheduler/scheduler_fixture.h"

namespace {

using namespace scheduler_fixture;

class SchedulerLifecycleTest : public SchedulerTest {
 protected:
  // A list of 20 items, each broken where `broken` says, else a JPEG of its own colour.
  void MakeListOf(DWORD firstItem, DWORD broken) {
    source_ = TestItemSource();
    for (DWORD k = firstItem; k < firstItem + 20; ++k) k == broken ? AddBrokenItem(k) : AddItem(k);
  }

  // The facade's reload while the thread is paused, up to the resume.
  void ReloadAndResume() {
    provider_.ResetItems();
    provider_.PreDecode();
    const std::size_t done = Count(u"Finish all decode task for current.");
    provider_.Resume();
    ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
  }
};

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

// The new list names other files, and another item is broken: nothing the old list
// left in the slots may be handed out or reported after ResetItems.
TEST_F(SchedulerLifecycleTest, AReloadWithAChangedListKeepsNoPictureOrFailureOfTheOldList) {
  MakeListOf(0, 4);
  InitAndReset();
  RunAround(0);
  ASSERT_TRUE(IsWholePictureIn(BufferedPicture(0), ItemColour(0)));
  ASSERT_TRUE(provider_.IsImageCorrupt(4));

  MakeListOf(20, 27);
  provider_.ResetItems();
  for (DWORD index = 0; index < 20; ++index) {
    EXPECT_TRUE(BufferedPicture(index).bytes.empty()) << "a picture of the old list at " << index;
    EXPECT_FALSE(provider_.IsImageCorrupt(index)) << "a failure of the old list at " << index;
  }
  ReloadAndResume();
  for (DWORD index = 0; index <= 12; ++index) {
    if (index == 7) continue;
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(index), ItemColour(20 + index))) << index;
  }
  EXPECT_TRUE(provider_.IsImageCorrupt(7));
}

// Everything was done for item 0 when the list is reloaded, and the reload starts over
// at item 0: the search must start again too, past the four items PreDecode decodes.
TEST_F(SchedulerLifecycleTest, AReloadAtTheSameCurrentItemDecodesTheWholeWindowAgain) {
  MakeListOf(0, 99);
  InitAndReset();
  RunAround(0);

  MakeListOf(20, 99);
  ReloadAndResume();
  for (DWORD index = 0; index <= 12; ++index) {
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(index), ItemColour(20 + index))) << index;
  }
  EXPECT_EQ(Count(u"Finish main decode task for current. 0"), 2u);
}

// The scheduler's public side lives on the thread that first used it.
TEST_F(SchedulerLifecycleTest, UsedOnAnotherThreadTheSchedulerAbortsInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled out of this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakeList(2);
  InitAndReset();
  EXPECT_DEATH(std::thread([this] { provider_.SetCurrentItem(1); }).join(),
               "Thread check failed at .*ImageProvider.cpp");
  EXPECT_DEATH(std::thread([this] { BufferedPicture(0); }).join(), "Thread check failed at .*ImageProvider_Requests.cpp");
  provider_.SetCurrentItem(1);
  EXPECT_EQ(provider_.CurrentItem(), 1u) << "on its own thread it goes on";
#endif
}

}  // namespace
