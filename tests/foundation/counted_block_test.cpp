// CountedBlock: the one owner of a counted block frees it on every path, passes it on
// by moving, and hands it out to a caller that frees it itself.
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "counted_heap_fixture.h"
#include "foundation/CountedAllocation.h"
#include "foundation/CountedBlock.h"
#include "host/fast_heap.h"

namespace {

using CountedBlockTest = CountedHeapTest;

// The count at the start is the yardstick, so bytes already in use elsewhere do not matter. The
// inner scopes end before each last comparison, which leaves the destructor alone to bring the
// count back.
TEST_F(CountedBlockTest, TheOwnerFreesItsBlockWhenItEnds) {
  const std::uint32_t before = Used();
  {
    CountedBlock block = CountedBlock::Allocate(300);
    ASSERT_TRUE(block);
    EXPECT_EQ(block.Size(), 300u);
    EXPECT_EQ(Used(), before + 300);
  }
  EXPECT_EQ(Used(), before);
  {
    // The block is already counted by CountedAlloc when the owner adopts it. The rise must be 40,
    // not 80: adopting takes over the duty to free and allocates nothing.
    const CountedBlock adopted(CountedAlloc(40), 40);
    EXPECT_EQ(Used(), before + 40);
  }
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedBlockTest, MovingPassesTheBlockOnAndFreesWhatTheTargetHeld) {
  const std::uint32_t before = Used();
  CountedBlock first = CountedBlock::Allocate(100);
  // The address is kept to show later that the same block travelled through both moves and was not
  // copied.
  BYTE* const data = first.Get();
  CountedBlock second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(second.Get(), data);
  EXPECT_EQ(second.Size(), 100u);

  CountedBlock third = CountedBlock::Allocate(50);
  EXPECT_EQ(Used(), before + 150);
  // Of the 150 bytes in use, the target's own 50 must be freed as it takes over the 100. Had the
  // old block merely been overwritten, the count would stay at 150.
  third = std::move(second);  // the 50 bytes go back
  EXPECT_EQ(Used(), before + 100);
  EXPECT_EQ(third.Get(), data);
  third.Reset();
  EXPECT_FALSE(third);
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedBlockTest, HandOutLetsGoOfTheBlockForTheReceiverToFree) {
  const std::uint32_t before = Used();
  CountedBlock block = CountedBlock::Allocate(64);
  BYTE* const data = block.Get();
  BYTE* out = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(block.HandOut(&out, &size));
  EXPECT_EQ(out, data);
  EXPECT_EQ(size, 64u);
  EXPECT_FALSE(block);
  block.Reset();
  EXPECT_EQ(Used(), before + 64) << "the receiver owns it now";
  CountedFree(out);
  EXPECT_EQ(Used(), before);

  // Marker values that no real hand-out of an empty owner would give. The pointer is only
  // compared, never followed. A refused hand-out must leave both out parameters as the caller set
  // them.
  BYTE* untouched = reinterpret_cast<BYTE*>(1);
  DWORD untouchedSize = 7;
  EXPECT_FALSE(CountedBlock().HandOut(&untouched, &untouchedSize));
  EXPECT_EQ(untouched, reinterpret_cast<BYTE*>(1));
  EXPECT_EQ(untouchedSize, 7u);
}

TEST_F(CountedBlockTest, NoBlockFromTheHeapGivesAnEmptyOwner) {
  const std::uint32_t before = Used();
  // The very next allocation fails. The fixture's TearDown sets this back to 0, so the failure
  // cannot reach a later test.
  host::testing::FailNthAllocation(1);
  const CountedBlock block = CountedBlock::Allocate(128);
  EXPECT_FALSE(block);
  EXPECT_EQ(block.Size(), 0u);
  EXPECT_EQ(Used(), before);
}

}  // namespace
