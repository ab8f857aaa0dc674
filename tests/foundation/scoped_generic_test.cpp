// ScopedGeneric over traits that record every value they free: a valid value is freed
// exactly once, the invalid value never, and Reset, Release, moves and the Receiver
// hand the value on without freeing it twice or losing it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/ScopedGeneric.h"

namespace {

std::vector<int> g_freed;

struct RecordingTraits {
  static int InvalidValue() { return -1; }
  static void Free(int value) { g_freed.push_back(value); }
};
using ScopedInt = ScopedGeneric<int, RecordingTraits>;

// Writes `value` through a pointer, as the calls that hand out a handle do.
void Produce(int value, int* out) { *out = value; }

class ScopedGenericTest : public ::testing::Test {
 protected:
  void SetUp() override { g_freed.clear(); }
};

TEST_F(ScopedGenericTest, AValidValueIsFreedOnceWhenTheOwnerEndsAndTheInvalidOneNever) {
  {
    ScopedInt none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Get(), -1);
    ScopedInt invalid(-1);
    ScopedInt held(7);
    EXPECT_TRUE(held.IsValid());
    EXPECT_EQ(held.Get(), 7);
    EXPECT_TRUE(g_freed.empty());
  }
  EXPECT_EQ(g_freed, std::vector<int>{7});
}

TEST_F(ScopedGenericTest, ResetFreesTheOldValueAndTakesTheNew) {
  ScopedInt owner(1);
  owner.Reset(2);
  EXPECT_EQ(g_freed, std::vector<int>{1});
  EXPECT_EQ(owner.Get(), 2);
  owner.Reset(2);  // the value held already stays as it is
  EXPECT_EQ(g_freed, std::vector<int>{1});
  owner.Reset();
  EXPECT_EQ(g_freed, (std::vector<int>{1, 2}));
  EXPECT_FALSE(owner.IsValid());
  owner.Reset();  // nothing held: nothing freed
  EXPECT_EQ(g_freed, (std::vector<int>{1, 2}));
}

TEST_F(ScopedGenericTest, ReleaseLetsGoWithoutFreeing) {
  int released = 0;
  {
    ScopedInt owner(5);
    released = owner.Release();
    EXPECT_FALSE(owner.IsValid());
  }
  EXPECT_EQ(released, 5);
  EXPECT_TRUE(g_freed.empty());
}

TEST_F(ScopedGenericTest, MovingHandsTheValueOnAndAnAssignmentFreesTheTargetsOwn) {
  ScopedInt first(3);
  ScopedInt second(std::move(first));
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(second.Get(), 3);
  ScopedInt third(4);
  third = std::move(second);
  EXPECT_EQ(g_freed, std::vector<int>{4});
  EXPECT_EQ(third.Get(), 3);
  EXPECT_FALSE(second.IsValid());
  third.Reset();
  EXPECT_EQ(g_freed, (std::vector<int>{4, 3}));
}

TEST_F(ScopedGenericTest, AReceiverGivesTheWrittenValueToItsOwnerAtTheEndOfTheExpression) {
  ScopedInt owner(8);
  Produce(9, ScopedInt::Receiver(owner).Get());
  EXPECT_EQ(owner.Get(), 9);
  EXPECT_EQ(g_freed, std::vector<int>{8});
  // A call that writes nothing leaves the receiver's invalid value: the owner lets go.
  { ScopedInt::Receiver receiver(owner); }
  EXPECT_FALSE(owner.IsValid());
  EXPECT_EQ(g_freed, (std::vector<int>{8, 9}));
}

}  // namespace
