/*
 * Checks how a BufferSource lays out, hands out, rebuilds and frees its decode buffers, and how
 * the codes in a DecodeBuffer say whose picture it holds. Create builds two chunks of eight slots
 * and returns the number of buffers made. Acquire then marks buffers as taken until m_InUse is
 * cleared. The tests that count bytes or make allocations fail run without a logger, since
 * UsedSize and the failure countdown are shared by the whole program.
 */
#include "engine/BufferSource.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/CountedAllocation.h"
#include "support/logged_test.h"
#include "host/fast_heap.h"

namespace {

using BufferSourceTest = LoggedTest;

// Without a logger nothing but the pool allocates, so allocation failures land where
// the test aims them and the byte count is the pool's alone.
class QuietBufferSourceTest : public ::testing::Test {
 protected:
  // A failure still armed when a test ends would hit an allocation of the next one; 0 disarms it.
  void TearDown() override { host::testing::FailNthAllocation(0); }
};

// Meaningful only when the buffer lies in that chunk, since pointers into different blocks have no
// defined difference.
std::ptrdiff_t OffsetIn(const BYTE* chunk, const DecodeBuffer* buffer) { return buffer->m_Data - chunk; }

TEST_F(BufferSourceTest, TwoChunksGiveFifteenBuffersAtFixedOffsets) {
  BufferSource pool;
  ASSERT_EQ(pool.Create(), 15u);
  for (DWORD k = 0; k < 8; ++k) EXPECT_EQ(OffsetIn(pool.Chunk(0), pool.Buffer(k)), k * 0x40000) << k;
  // The second chunk has room for eight as well, but its last slot gets no buffer: 8 + 7 = 15.
  for (DWORD k = 0; k < 7; ++k) EXPECT_EQ(OffsetIn(pool.Chunk(1), pool.Buffer(8 + k)), k * 0x40000) << k;
  const DecodeBuffer* fresh = pool.Buffer(14);
  EXPECT_EQ(fresh->m_InUse, 0);
  EXPECT_EQ(fresh->m_TextureWidth, 0u);
  EXPECT_EQ(fresh->m_SourceHeight, 0u);
  EXPECT_EQ(fresh->m_Path[0], 0);
  EXPECT_TRUE(capture_.Contains(u"BufferSource::Create 262144 x 15"));
  EXPECT_TRUE(capture_.Contains(u"BufferSource chunks requirement: 2097152 8x2"));
  EXPECT_TRUE(capture_.Contains(u"15 buffers created."));
}

TEST_F(BufferSourceTest, FreshBufferIsValidForNoIndex) {
  BufferSource pool;
  ASSERT_EQ(pool.Create(), 15u);
  // A fresh buffer has begin code 123 and end code 456. As the two differ, neither code nor a
  // neighbour of either may pass for a held picture.
  for (DWORD index : {0u, 1u, 122u, 123u, 124u, 455u, 456u, 457u}) {
    EXPECT_FALSE(pool.Buffer(0)->HoldsPictureOf(index)) << index;
  }
}

// Allocation order of Create: chunk array, chunk 0, chunk 1, record array, records.
struct ShortPoolCase {
  // Counted from 1 within Create, so record k is allocation 5 + k.
  unsigned failingAllocation;
  DWORD buffers;
  DWORD chunks;
};

TEST_F(QuietBufferSourceTest, AllocationFailuresShrinkOrEmptyThePool) {
  const ShortPoolCase cases[] = {
      {1, 0, 0},      // no chunk array
      {2, 0, 0},      // first chunk: no chunk is made
      {3, 8, 1},      // second chunk: eight buffers in the first
      {4, 0, 0},      // no record array
      {5 + 6, 6, 2},  // the seventh record: the six made before it
  };
  for (const ShortPoolCase& c : cases) {
    // Taken outside the inner scope, so that the pool's destructor has run before the count is
    // compared.
    const std::uint32_t usedBefore = UsedSize.load();
    {
      BufferSource pool;
      host::testing::FailNthAllocation(c.failingAllocation);
      EXPECT_EQ(pool.Create(), c.buffers) << c.failingAllocation;
      host::testing::FailNthAllocation(0);
      EXPECT_EQ(pool.BufferCount(), c.buffers);
      EXPECT_EQ(pool.Chunk(0) != nullptr, c.chunks >= 1) << c.failingAllocation;
      EXPECT_EQ(pool.Chunk(1) != nullptr, c.chunks == 2) << c.failingAllocation;
      for (DWORD k = 0; k < pool.BufferCount(); ++k) {
        // With six buffers, k = 5 sits in chunk 0 at 5 * 0x40000, and chunk 1 stays allocated but
        // unused.
        EXPECT_EQ(OffsetIn(pool.Chunk(k / 8), pool.Buffer(k)), (k % 8) * 0x40000);
      }
    }
    EXPECT_EQ(UsedSize.load(), usedBefore) << c.failingAllocation;
  }
}

TEST_F(BufferSourceTest, AcquireTakesTheLowestFreeBuffer) {
  BufferSource pool;
  ASSERT_EQ(pool.Create(), 15u);
  for (DWORD k = 0; k < 15; ++k) EXPECT_EQ(pool.Acquire(), pool.Buffer(k));
  EXPECT_EQ(pool.Acquire(), nullptr);
  // Released in the order 9, 4 but expected back as 4, 9: the index decides, not the time of
  // release.
  pool.Buffer(9)->m_InUse = 0;
  pool.Buffer(4)->m_InUse = 0;
  EXPECT_EQ(pool.Acquire(), pool.Buffer(4));
  EXPECT_EQ(pool.Acquire(), pool.Buffer(9));
  EXPECT_EQ(pool.Acquire(), nullptr);
}

TEST_F(BufferSourceTest, RebuildFreesEveryBufferWithInitialCodes) {
  BufferSource pool;
  ASSERT_EQ(pool.Create(), 15u);
  DecodeBuffer* taken = pool.Acquire();
  taken->BeginFill(3);
  taken->FinishFill(3);
  // Makes sure there is old state to lose: buffer 0 is in use with both codes at 3.
  ASSERT_TRUE(taken->HoldsPictureOf(3));
  ASSERT_EQ(pool.Create(), 15u);
  for (DWORD k = 0; k < 15; ++k) {
    EXPECT_EQ(pool.Buffer(k)->m_InUse, 0);
    EXPECT_EQ(pool.Buffer(k)->m_BeginCode, 123u);
    EXPECT_EQ(pool.Buffer(k)->m_EndCode, 456u);
  }
}

TEST_F(QuietBufferSourceTest, DestroyIsHarmlessWhenEmptyOrRepeatedAndGivesEveryByteBack) {
  const std::uint32_t usedBefore = UsedSize.load();
  BufferSource never;
  never.Destroy();
  BufferSource pool;
  ASSERT_EQ(pool.Create(), 15u);
  // A lower bound, because the arrays and records count on top of the two chunks.
  EXPECT_GE(UsedSize.load() - usedBefore, 2u * 0x200000);
  pool.Destroy();
  pool.Destroy();
  EXPECT_EQ(pool.BufferCount(), 0u);
  EXPECT_EQ(pool.Acquire(), nullptr);
  EXPECT_EQ(UsedSize.load(), usedBefore);
}

TEST_F(BufferSourceTest, CodesFollowTheFillAndRenumbering) {
  DecodeBuffer buffer;
  buffer.BeginFill(7);
  // The end code runs one ahead during a fill, so the codes differ until FinishFill sets them
  // equal.
  EXPECT_EQ(buffer.m_EndCode, 8u);
  EXPECT_EQ(buffer.m_BeginCode, 7u);
  EXPECT_FALSE(buffer.HoldsPictureOf(7));
  EXPECT_FALSE(buffer.HoldsPictureOf(8));
  buffer.FinishFill(7);
  EXPECT_TRUE(buffer.HoldsPictureOf(7));
  EXPECT_TRUE(buffer.StillHoldsPictureOf(7));
  buffer.LowerCodes();
  EXPECT_TRUE(buffer.HoldsPictureOf(6));
  EXPECT_FALSE(buffer.HoldsPictureOf(7));
  buffer.BeginFill(2);
  // Codes 2 and 3 become 1 and 2, still unequal.
  buffer.LowerCodes();  // an unfinished fill stays unfinished under its new index
  EXPECT_FALSE(buffer.HoldsPictureOf(1));
  EXPECT_EQ(buffer.m_EndCode, 2u);
}

}  // namespace
