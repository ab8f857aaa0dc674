// The decode thread against the UI thread: the pause handshake during a long decode,
// forced requests that meet a running decode, and unlocked reads while it works.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "scheduler/scheduler_fixture.h"

namespace {

using namespace scheduler_fixture;

constexpr DWORD kLargeItems = 3;

// A twelve-megapixel photo-like JPEG, made once per program.
const std::string& LargeJpeg() {
  static const std::string jpeg = decode_fixture::PatternJpeg(4000, 3000);
  return jpeg;
}

class DecodeThreadTest : public SchedulerTest {
 protected:
  // Items 0 to 2 large, then small ones up to `count`.
  void MakeListWithLargeItems(DWORD count) {
    for (DWORD k = 0; k < count; ++k) {
      WriteDeviceFile(ItemPath(k), k < kLargeItems ? LargeJpeg() : ItemJpeg(k));
      source_.Add(ItemPath(k));
    }
  }

  // Items 0 to count - 1, the ones in `large` large, the others small.
  void MakeListWithLargeAt(DWORD count, std::initializer_list<DWORD> large) {
    for (DWORD k = 0; k < count; ++k) {
      const bool isLarge = std::find(large.begin(), large.end(), k) != large.end();
      WriteDeviceFile(ItemPath(k), isLarge ? LargeJpeg() : ItemJpeg(k));
      source_.Add(ItemPath(k));
    }
  }

  // Every index from 0 to the item count - 1 holds the picture of its item: a small
  // item's colour and size, or a large item's size.
  void ExpectEveryPictureOf(const std::vector<DWORD>& itemAt, std::initializer_list<DWORD> large) {
    for (DWORD index = 0; index < itemAt.size(); ++index) {
      const DWORD item = itemAt[index];
      const bool isLarge = std::find(large.begin(), large.end(), item) != large.end();
      DWORD width = 0;
      DWORD height = 0;
      const Bitmap picture = BufferedPicture(index, &width, &height);
      ASSERT_FALSE(picture.bytes.empty()) << "index " << index << " holds no picture";
      if (!isLarge) {
        EXPECT_TRUE(IsWholePictureIn(picture, ItemColour(item))) << "index " << index;
      }
      EXPECT_EQ(width, isLarge ? 4000u : 64u) << "index " << index;
      EXPECT_EQ(height, isLarge ? 3000u : 48u) << "index " << index;
    }
  }

  std::size_t SetUpsOf(DWORD item) const {
    const std::vector<DWORD> setUps = DecodesSetUp();
    return static_cast<std::size_t>(std::count(setUps.begin(), setUps.end(), item));
  }

  bool Announced(DWORD item) const {
    const auto calls = listener_.Calls();
    return std::any_of(calls.begin(), calls.end(), [item](const auto& call) { return call.first == item; });
  }

  // Waits until the decode of `item` has been set up, then pauses the thread with
  // waiting; true when the pause took effect while that decode was still running.
  bool PausedWhileDecoding(DWORD item) {
    for (DWORD waited = 0; SetUpsOf(item) == 0; waited += 1) {
      if (waited > kGenerousMs) return false;
      Sleep(1);
    }
    provider_.Pause(TRUE);
    if (!Announced(item)) return true;
    provider_.Resume();  // it finished first: try the next large item
    return false;
  }

  // Initialises the scheduler, starts the thread around `current` and pauses it during
  // the decode of `item`. A decode that finished before the pause took effect is tried
  // again from a fresh start.
  bool StartAndPauseDuringDecodeOf(DWORD current, DWORD item) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const std::size_t setUps = SetUpsOf(item);
      const std::size_t heard = listener_.Calls().size();
      InitAndReset();
      provider_.SetCurrentItem(current);
      provider_.Start();
      for (DWORD waited = 0; SetUpsOf(item) == setUps; ++waited) {
        if (waited > kGenerousMs) return false;
        Sleep(1);
      }
      provider_.Pause(TRUE);
      const auto calls = listener_.Calls();
      if (std::none_of(calls.begin() + heard, calls.end(), [item](const auto& call) { return call.first == item; })) {
        return true;
      }
      provider_.Deinit();
    }
    return false;
  }

  // Pauses the thread in the middle of one of the large decodes; the item, or
  // kLargeItems when every one of them finished before the pause.
  DWORD PauseInALargeDecode() {
    for (DWORD item = 0; item < kLargeItems; ++item) {
      if (PausedWhileDecoding(item)) return item;
    }
    return kLargeItems;
  }

  // Removes item 1 from the paused thread's list and source, expects the decode under
  // way cancelled, and once the resumed thread is done, the pictures of items 0, 2 to
  // 5 in their new places, `largeLeft` the large ones among them.
  void RemoveItemOneAndExpectItsDecodeCancelled(std::initializer_list<DWORD> largeLeft) {
    provider_.RemoveItem(1);
    source_.Remove(1);
    EXPECT_EQ(Count(u"Cancel main decode task."), 1u);
    const std::size_t done = Count(u"Finish all decode task for current.");
    provider_.Resume();
    ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
    ExpectEveryPictureOf({0, 2, 3, 4, 5}, largeLeft);
  }

  // Position of the last line that contains `piece`; the number of lines when none.
  std::size_t LastLineWith(std::u16string_view piece) const {
    const auto lines = capture_.Lines();
    for (std::size_t i = lines.size(); i > 0; --i) {
      if (lines[i - 1].find(piece) != std::u16string::npos) return i - 1;
    }
    return lines.size();
  }
};

TEST_F(DecodeThreadTest, PauseWithWaitReturnsBetweenTwoStepsOfALargeDecode) {
  MakeListWithLargeItems(6);
  InitAndReset();
  provider_.Start();
  const DWORD item = PauseInALargeDecode();
  ASSERT_LT(item, kLargeItems) << "no pause came during a large decode";

  // The worker reported itself paused before the waiting Pause returned, and it
  // stands still: not a line more while the test waits.
  EXPECT_LT(LastLineWith(u"AcThread::_ThreadRunningFunction(paused)"), LastLineWith(u">>> AcThread::Pause"));
  const std::size_t lines = capture_.Lines().size();
  Sleep(100);
  EXPECT_EQ(capture_.Lines().size(), lines);

  // The buffer it fills reads as unfinished: no picture of the item yet.
  EXPECT_TRUE(BufferedPicture(item).bytes.empty());
  EXPECT_TRUE(capture_.Contains(u"Buffer begin code invalid."));

  // Removing a later item leaves the running decode alone.
  provider_.RemoveItem(5);
  source_.Remove(5);
  EXPECT_EQ(Count(u"Cancel main decode task."), 0u);

  // A forced request for the same item runs the rest of that decode at once.
  bool ok = false;
  DWORD width = 0;
  DWORD height = 0;
  Forced(item, &ok, &width, &height);
  ASSERT_TRUE(ok);
  EXPECT_EQ(width, 4000u);
  EXPECT_EQ(height, 3000u);
  EXPECT_EQ(SetUpsOf(item), 1u) << "the decode was continued, not started again";
  EXPECT_TRUE(Announced(item));
}

TEST_F(DecodeThreadTest, ForcedRequestForAnotherItemCancelsTheRunningDecode) {
  MakeListWithLargeItems(6);
  InitAndReset();
  provider_.Start();
  const DWORD item = PauseInALargeDecode();
  ASSERT_LT(item, kLargeItems) << "no pause came during a large decode";

  const std::size_t done = Count(u"Finish all decode task for current.");
  bool ok = false;
  EXPECT_TRUE(IsWholePictureIn(Forced(4, &ok), ItemColour(4)));
  ASSERT_TRUE(ok);
  EXPECT_EQ(CountLine(u"CancelTask"), 1u);
  EXPECT_FALSE(provider_.IsImageCorrupt(item));

  // The cancelled item went back to not decoded, and the resumed thread decodes it again.
  ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
  EXPECT_EQ(SetUpsOf(item), 2u);
  EXPECT_EQ(SetUpsOf(4), 1u);
}

// The decode of the removed item is cancelled: left running, it would finish into the
// slot of the item that moved into its place and give that item the removed one's sizes.
TEST_F(DecodeThreadTest, RemovingTheItemBeingDecodedCancelsItsDecode) {
  MakeListWithLargeAt(6, {1});
  // Around item 2 the thread decodes 2, 3, then the large item 1.
  ASSERT_TRUE(StartAndPauseDuringDecodeOf(2, 1)) << "no pause came during the large decode";
  RemoveItemOneAndExpectItsDecodeCancelled({});
}

// The decode of an item after the removed one is cancelled too: left running, its
// buffer, moved down one slot with the item, would never be finished.
TEST_F(DecodeThreadTest, RemovingAnItemBeforeTheOneBeingDecodedCancelsItsDecode) {
  MakeListWithLargeAt(6, {3});
  // Around item 2 the thread decodes 2, then the large item 3.
  ASSERT_TRUE(StartAndPauseDuringDecodeOf(2, 3)) << "no pause came during the large decode";
  RemoveItemOneAndExpectItsDecodeCancelled({3});
}

// Deactivate pauses a working thread. A full picture requested while deactivated
// leaves it paused; once activated, the request resumes it.
TEST_F(DecodeThreadTest, DeactivatePausesTheThreadAndFullPictureRequestsResumeItOnlyWhileActivated) {
  MakeListWithLargeAt(8, {0, 1, 2, 3});
  InitAndReset();
  provider_.Start();
  for (DWORD waited = 0; SetUpsOf(0) == 0; ++waited) {
    ASSERT_LT(waited, kGenerousMs) << "the thread did not start decoding";
    Sleep(1);
  }
  provider_.Deactivate();
  ASSERT_TRUE(WaitForLine(u"AcThread::_ThreadRunningFunction(paused)"));
  EXPECT_EQ(Count(u"Finish all decode task for current."), 0u) << "paused only at the end of its work";

  auto fullPicture = [this](DWORD index) {
    BYTE* block = nullptr;
    DWORD size = 0;
    DWORD sizes[4] = {};
    const bool ok = provider_.GetFullImageBitmap(index, &block, &size, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    if (ok) CountedFree(block);
    return ok;
  };
  const std::size_t resumes = Count(u"AcThread::Resume()");
  EXPECT_TRUE(fullPicture(0));
  EXPECT_EQ(Count(u"AcThread::Resume()"), resumes) << "resumed while deactivated";

  provider_.Activate();
  EXPECT_EQ(Count(u"AcThread::Resume()"), resumes + 1);
  EXPECT_TRUE(fullPicture(0));
  EXPECT_EQ(Count(u"AcThread::Resume()"), resumes + 2) << "the request left an activated thread paused";
}

// Deactivated, the scheduler stays paused through a new current item and a forced
// request; activated again, it decodes the new window.
TEST_F(DecodeThreadTest, ADeactivatedSchedulerStaysPausedUntilActivated) {
  MakeList(20);
  InitAndReset();
  RunAround(0);
  provider_.Deactivate();
  const std::size_t setUpsBefore = DecodesSetUp().size();
  provider_.SetCurrentItem(15);
  bool ok = false;
  Forced(19, &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(capture_.Contains(u"AcThread::Resume()")) << "resumed while deactivated";
  const std::vector<DWORD> setUps = DecodesSetUp();
  EXPECT_EQ(std::vector<DWORD>(setUps.begin() + setUpsBefore, setUps.end()), std::vector<DWORD>{19});

  const std::size_t done = Count(u"Finish all decode task for current.");
  provider_.Activate();
  ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
  for (DWORD item = 9; item <= 19; ++item) {
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  }
}

// The UI thread reads pictures as fast as it can while it moves the current item and
// removes items; every picture handed out must be whole and be the asked item's. Some
// items do not decode, so that buffers left by failed fills are taken again under the
// reads; those items never give a picture.
TEST_F(DecodeThreadTest, EveryPictureReadWithoutALockIsWholeAndTheRightItems) {
  constexpr DWORD kItems = 48;
  std::vector<DWORD> itemAt;  // the item each index names now
  for (DWORD k = 0; k < kItems; ++k) {
    if (k % 6 == 5) {
      AddBrokenItem(k);
    } else {
      WriteDeviceFile(ItemPath(k), ItemJpeg(k, 640, 480));
      source_.Add(ItemPath(k));
    }
    itemAt.push_back(k);
  }
  InitAndReset();
  provider_.Start();

  std::mt19937 random(20091007);
  std::size_t whole = 0;
  DWORD current = 0;
  for (int move = 0; move < 40; ++move) {
    if (move % 8 == 7) {
      const DWORD removed = random() % itemAt.size();
      provider_.Pause(TRUE);
      provider_.RemoveItem(removed);
      source_.Remove(removed);
      itemAt.erase(itemAt.begin() + removed);
      provider_.Resume();
    }
    const DWORD previous = std::min<DWORD>(current, static_cast<DWORD>(itemAt.size()) - 1);
    current = random() % itemAt.size();
    provider_.SetCurrentItem(current);
    for (int read = 0; read < 90; ++read) {
      // A third of the reads in the new window, a third in the previous one, whose items
      // lose their buffers to the new window while they are read, a third anywhere.
      const LONG around = static_cast<LONG>(read % 3 == 0 ? current : previous);
      const LONG index = read % 3 == 2 ? static_cast<LONG>(random() % itemAt.size())
                                       : std::clamp<LONG>(around + static_cast<LONG>(random() % 13) - 6, 0,
                                                          static_cast<LONG>(itemAt.size()) - 1);
      const Bitmap picture = BufferedPicture(static_cast<DWORD>(index));
      if (picture.bytes.empty()) continue;
      ASSERT_TRUE(IsWholePictureIn(picture, ItemColour(itemAt[index]))) << "index " << index;
      ++whole;
    }
  }
  EXPECT_GT(whole, 0u);
}

}  // namespace
