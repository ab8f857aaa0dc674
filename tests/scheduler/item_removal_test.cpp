// Removing items from the scheduler: slots close up, pictures keep their items.
#include <gtest/gtest.h>

#include "scheduler/scheduler_fixture.h"

namespace {

using namespace scheduler_fixture;

using ItemRemovalTest = SchedulerTest;

TEST_F(ItemRemovalTest, LaterPicturesStayValidUnderTheirNewIndices) {
  MakeList(10);
  InitAndReset();
  RunAround(5);
  // RunAround has decoded around item 5 and left the thread paused, so this count is the baseline
  // that shows later whether the removal caused a new decode.
  const std::size_t setUps = DecodesSetUp().size();

  // The provider keeps a count and slots of its own, so the removal takes two steps. Both must be
  // done before Resume, or the thread would look up paths by index in a list out of step with the
  // slots.
  provider_.RemoveItem(2);
  source_.Remove(2);
  EXPECT_EQ(provider_.ItemCount(), 9u);
  EXPECT_EQ(provider_.CurrentItem(), 5u) << "now the former item 6";
  for (DWORD index = 0; index < 9; ++index) {
    // Indices 0 and 1 keep their items; index 2 now shows item 3 and index 8 shows item 9.
    const DWORD item = index < 2 ? index : index + 1;
    EXPECT_TRUE(IsWholePictureIn(BufferedPicture(index), ItemColour(item))) << index;
  }

  // The done markers stayed: resumed, the thread finds nothing to do.
  const std::size_t done = Count(u"Finish all decode task for current.");
  provider_.Resume();
  ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
  EXPECT_EQ(DecodesSetUp().size(), setUps);
}

TEST_F(ItemRemovalTest, EdgesOfTheList) {
  MakeList(3);
  InitAndReset();
  provider_.PreDecode();

  provider_.RemoveItem(3);
  EXPECT_EQ(Count(u"RemoveItem"), 0u) << "an index past the end does nothing at all";
  EXPECT_EQ(provider_.ItemCount(), 3u);

  provider_.SetCurrentItem(2);
  provider_.RemoveItem(2);
  EXPECT_EQ(provider_.ItemCount(), 2u);
  EXPECT_EQ(provider_.CurrentItem(), 1u) << "the current last item gives way to the new last";
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(1), ItemColour(1)));

  // Item 1 moves from index 1 down to index 0 and brings its decoded picture along.
  provider_.RemoveItem(0);
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(0), ItemColour(1)));
  provider_.RemoveItem(0);
  EXPECT_EQ(provider_.ItemCount(), 0u);
  EXPECT_EQ(provider_.CurrentItem(), 0u);
  EXPECT_TRUE(BufferedPicture(0).bytes.empty());
}

}  // namespace
