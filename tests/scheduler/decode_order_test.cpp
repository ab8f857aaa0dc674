// The decode thread's order of work, its window and its buffers, with the real decode
// tasks over small JPEGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "scheduler/scheduler_fixture.h"

namespace {

using namespace scheduler_fixture;

using DecodeOrderTest = SchedulerTest;

std::vector<DWORD> Range(DWORD first, DWORD last) {
  std::vector<DWORD> items;
  for (DWORD i = first; i <= last; ++i) items.push_back(i);
  return items;
}

TEST_F(DecodeOrderTest, WorksOutwardFromTheCurrentItemThenOnceThroughTheRest) {
  MakeList(20);
  InitAndReset();
  RunAround(5);

  const std::vector<DWORD> window = {5, 6, 4, 7, 3, 8, 2, 9, 1, 10, 0, 11, 12};
  std::vector<DWORD> expected = window;
  for (DWORD i = 13; i <= 19; ++i) expected.push_back(i);
  EXPECT_EQ(DecodesSetUp(), expected);

  // Only the window is announced, each item as it finishes, each with its buffer.
  std::vector<std::pair<DWORD, int>> announced;
  for (DWORD item : window) announced.emplace_back(item, 1);
  EXPECT_EQ(listener_.Calls(), announced);

  for (DWORD item : Range(0, 12)) EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  // The pool is spent on the window: the rest went through the temp buffer.
  EXPECT_EQ(Count(u"Use temp buffer."), 7u);
  for (DWORD item : Range(13, 19)) {
    EXPECT_TRUE(BufferedPicture(item).bytes.empty()) << item;
    EXPECT_FALSE(provider_.IsImageCorrupt(item)) << item;
  }
  EXPECT_EQ(Count(u"Finish full image decode task for current. 5"), 1u);
}

TEST_F(DecodeOrderTest, WindowAtTheEndIsNotShiftedBackAndOutsideItemsTakeTheFarthestBuffer) {
  MakeList(20);
  InitAndReset();
  RunAround(19);
  std::vector<DWORD> expected = {19, 18, 17, 16, 15, 14, 13};
  for (DWORD d = 1; d <= 13; ++d) expected.push_back(13 - d);
  EXPECT_EQ(DecodesSetUp(), expected);
  EXPECT_EQ(listener_.Calls().size(), 7u);
  for (DWORD item : Range(13, 19)) EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  // Items 12 to 7 take the six buffers the window leaves; from item 6 on each outside
  // decode takes the buffer of the farthest outside holder, so the temp buffer is never
  // needed and the last one decoded, item 0, keeps its picture.
  EXPECT_EQ(Count(u"Use temp buffer."), 0u);
  for (DWORD item : Range(8, 12)) EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(0), ItemColour(0)));
  for (DWORD item : Range(1, 7)) EXPECT_TRUE(BufferedPicture(item).bytes.empty()) << item;
}

TEST_F(DecodeOrderTest, FailedItemsAreReportedAndSkippedAndTheFarthestOutsideItemIsEvicted) {
  for (DWORD k = 0; k < 30; ++k) (k == 3 || k == 14) ? AddBrokenItem(k) : AddItem(k);
  InitAndReset();
  RunAround(0);
  EXPECT_TRUE(provider_.IsImageCorrupt(3));
  EXPECT_TRUE(provider_.IsImageCorrupt(14));
  EXPECT_FALSE(provider_.IsImageCorrupt(13));
  const auto calls = listener_.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(DWORD{3}, 0)), calls.end())
      << "a failed window item is announced without a buffer";
  // The failed item left a buffer free; outside items passed it on, the farthest
  // holder giving it up each time, so the last outside item decoded holds it now.
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(29), ItemColour(29)));

  // Window 3..15: items 13 and 15 need buffers; the farthest holders outside the window
  // give theirs up, item 29 (14 after the window) and then item 0 (3 before it). The
  // failed items 3 and 14 are not tried again.
  const std::size_t setUpBefore = DecodesSetUp().size();
  RunAround(9);
  const std::vector<DWORD> setUp = DecodesSetUp();
  EXPECT_EQ(std::vector<DWORD>(setUp.begin() + setUpBefore, setUp.end()), (std::vector<DWORD>{13, 15}));
  EXPECT_TRUE(BufferedPicture(29).bytes.empty());
  EXPECT_TRUE(BufferedPicture(0).bytes.empty());
  EXPECT_FALSE(provider_.IsImageCorrupt(0)) << "an evicted item keeps its decoded state";
  for (DWORD item : {1u, 2u, 13u, 15u}) {
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(item), ItemColour(item))) << item;
  }
  EXPECT_TRUE(provider_.IsImageCorrupt(3));
  EXPECT_FALSE(provider_.IsImageCorrupt(30));
  EXPECT_TRUE(capture_.Contains(u"ImageProvider::IsImageCorrupt NG index: 30/30"));
}

// The scheduler's own account of a small run: one set-up and one finish a decode, the
// outcome of each, the temp buffer taken and given back, and the end of the work.
TEST_F(DecodeOrderTest, ASmallRunWithABrokenItemLogsEachDecodeAndItsOutcome) {
  for (DWORD k = 0; k < 16; ++k) k == 14 ? AddBrokenItem(k) : AddItem(k);
  InitAndReset();
  RunAround(0);

  // The text of every line after the logger's bracketed prefix.
  std::vector<std::string> texts;
  for (std::string line : capture_.Utf8Lines()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    texts.push_back(line.substr(line.rfind(']') + 1));
  }
  auto count = [&texts](const std::regex& pattern) {
    return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return std::regex_match(t, pattern); });
  };
  const std::regex finish(R"(FinishTask (\d+),(\d+))");
  EXPECT_EQ(count(std::regex("Sensitive Buffers Count = 13")), 1);
  EXPECT_EQ(count(std::regex("ImageProvider itemsCount 16")), 1);
  EXPECT_EQ(count(std::regex("InitTask -1")), 17) << "16 decodes and the search that finds none";
  EXPECT_EQ(count(std::regex("Range 0 0 12")), 17);
  EXPECT_EQ(count(std::regex("Decode OK  64,48  256,256")), 15);
  EXPECT_EQ(count(std::regex("Decode NG")), 1);
  EXPECT_EQ(count(finish), 16);
  // The window's thirteen pictures hold every pool buffer: the three items outside it,
  // the broken one among them, are decoded in the temp buffer.
  EXPECT_EQ(count(std::regex("Use temp buffer\\.")), 3);
  EXPECT_EQ(count(std::regex("Give back temp buffer\\.")), 3);
  EXPECT_EQ(count(std::regex("No item need to decode\\.")), 1);
  EXPECT_EQ(count(std::regex("Finish main decode task for current\\. 0")), 1);
  EXPECT_EQ(count(std::regex("FullImageDecodeTask InitTask 0 \\\\photos\\\\item00\\.jpg")), 1);
  EXPECT_EQ(count(std::regex("Finish full image decode task for current\\. 0")), 1);
  EXPECT_EQ(count(std::regex("Finish all decode task for current\\.")), 1);
  EXPECT_EQ(count(std::regex("Fetal! Item not match\\.|CancelTask")), 0);

  // The broken item's decode: set up, failed, finished with no decode time.
  const auto setUp = std::find(texts.begin(), texts.end(), "14 \\photos\\item14.jpg  0");
  ASSERT_NE(setUp, texts.end());
  const auto outcome = std::find_if(setUp, texts.end(), [](const std::string& t) {
    return t == "Decode NG" || t.starts_with("Decode OK");
  });
  ASSERT_NE(outcome, texts.end());
  EXPECT_EQ(*outcome, "Decode NG");
  const auto finished = std::find_if(outcome, texts.end(), [&](const std::string& t) { return std::regex_match(t, finish); });
  ASSERT_NE(finished, texts.end());
  EXPECT_TRUE(finished->starts_with("FinishTask 0,")) << *finished;
  // The temp buffer is given back by the finish of the same decode that took it.
  const auto temp = std::find(texts.begin(), texts.end(), "Use temp buffer.");
  ASSERT_NE(temp, texts.end());
  const auto next = std::find_if(temp + 1, texts.end(), [&](const std::string& t) {
    return t == "Give back temp buffer." || t.starts_with("InitTask");
  });
  ASSERT_NE(next, texts.end());
  EXPECT_EQ(*next, "Give back temp buffer.");
}

TEST_F(DecodeOrderTest, EmptyListPausesTheThreadAtOnce) {
  InitAndReset();
  provider_.Start();
  ASSERT_TRUE(WaitForLine(u"AcThread::_ThreadRunningFunction(paused)"));
  EXPECT_TRUE(DecodesSetUp().empty());
  provider_.SetCurrentItem(4);
  EXPECT_EQ(provider_.CurrentItem(), 0u);
}

}  // namespace
