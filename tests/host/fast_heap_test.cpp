/*
 * Exercises the heap through fast_malloc, fast_realloc, fast_free and get_pointer_size, checking
 * that a block keeps reporting the exact size asked for and keeps its content while it lives.
 * Failures are injected with a countdown that the fixture resets after each of its tests. Cases
 * that end the process or change malloc settings run in a child, so the parent reads only an exit
 * code or a message on stderr. The last test covers the report callbacks, which leave their
 * results in globals.
 */
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/fast_heap.h"

namespace {

class FastHeapTest : public ::testing::Test {
 protected:
  // Also runs when an ASSERT ends a test early, so a failure still pending cannot hit an
  // allocation of the next test.
  void TearDown() override { host::testing::FailNthAllocation(0); }
};

TEST_F(FastHeapTest, ReportsTheSizeAskedFor) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4096}, std::size_t{100000},
                           std::size_t{1} << 20, (std::size_t{3} << 20) + 5}) {
    void* block = fast_malloc(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(get_pointer_size(block), size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    // Writing every byte asked for, before the free, gives an overlap with the heap's own data a
    // chance to show.
    std::memset(block, 0xA5, size);
    fast_free(block);
  }
}

TEST_F(FastHeapTest, EmptyBlocksAreDistinct) {
  void* first = fast_malloc(0);
  void* second = fast_malloc(0);
  EXPECT_NE(first, second);
  fast_free(first);
  fast_free(second);
}

TEST_F(FastHeapTest, ReallocKeepsTheContentAndTakesTheNewSize) {
  auto* block = static_cast<char*>(fast_malloc(16));
  // 15 characters and the terminator fill the 16 bytes exactly.
  std::memcpy(block, "fifteen letters", 16);
  block = static_cast<char*>(fast_realloc(block, 100000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "fifteen letters");
  EXPECT_EQ(get_pointer_size(block), 100000u);
  // The cut to 4 bytes drops the terminator, hence memcmp below instead of a string comparison.
  block = static_cast<char*>(fast_realloc(block, 4));
  EXPECT_EQ(get_pointer_size(block), 4u);
  EXPECT_EQ(std::memcmp(block, "fift", 4), 0);
  fast_free(block);

  void* fresh = fast_realloc(nullptr, 8);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(get_pointer_size(fresh), 8u);
  fast_free(fresh);
}

// Each step grows or shrinks the block across the size at which blocks get a mapping
// of their own, or within either side of it.
TEST_F(FastHeapTest, ReallocKeepsTheContentAcrossLargeSizes) {
  const std::size_t sizes[] = {1000, 3u << 20, 9u << 20, (1u << 20) + 1, 500000, 64, 2u << 20, 100};
  auto* block = static_cast<unsigned char*>(fast_malloc(10));
  std::size_t size = 10;
  // The byte at i is i * 7 modulo 256, which repeats only every 256 bytes, so content moved by a
  // few bytes does not match.
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 7);
  for (std::size_t next : sizes) {
    SCOPED_TRACE(next);
    block = static_cast<unsigned char*>(fast_realloc(block, next));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(get_pointer_size(block), next);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    bool kept = true;
    // Only the shorter of the two lengths has to survive: 10 bytes going from 10 to 1000, 1048577
    // going from 9 MiB to 1048577.
    for (std::size_t i = 0; i < std::min(size, next); ++i) kept = kept && block[i] == static_cast<unsigned char>(i * 7);
    EXPECT_TRUE(kept);
    // Fills just the new tail, so bytes written in earlier steps are carried on and checked again;
    // after a shrink the loop does nothing.
    for (std::size_t i = size; i < next; ++i) block[i] = static_cast<unsigned char>(i * 7);
    size = next;
  }
  fast_free(block);
}

// A large block goes back to the system when it is freed, whatever the C heap is set
// to do with blocks of its own: here it would keep them (checked in a child process,
// which alone sees the settings).
TEST_F(FastHeapTest, ALargeBlockIsGivenBackToTheSystemWhenFreed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // mincore serves as a probe for a mapping: it returns 0 for mapped pages and fails for unmapped
  // ones, so the residence byte itself is ignored. The probe address must be page aligned: with
  // 4096-byte pages, a block at 0x10010 gives 0x12010, rounded down to 0x12000. The child exits
  // with 0 only if the page was mapped before the free and gone after it.
  EXPECT_EXIT(
      {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        auto* block = static_cast<unsigned char*>(fast_malloc(4u << 20));
        std::memset(block, 1, 4u << 20);
        // A page inside the block, clear of its header.
        auto* inside = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(block) + 2 * page) &
                                                        ~(page - 1));
        unsigned char residence = 0;
        const bool mappedWhileLive = mincore(inside, page, &residence) == 0;
        fast_free(block);
        const bool mappedAfterFree = mincore(inside, page, &residence) == 0;
        std::exit(mappedWhileLive && !mappedAfterFree ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FastHeapTest, NthAllocationFailsOnce) {
  // The count starts here and includes a realloc of null, so the calls for first and second use up
  // two and third gets the failure.
  host::testing::FailNthAllocation(3);
  void* first = fast_malloc(8);
  void* second = fast_realloc(nullptr, 8);
  void* third = fast_malloc(8);
  void* fourth = fast_malloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  for (void* block : {first, second, fourth}) fast_free(block);
}

TEST_F(FastHeapTest, FailedReallocLeavesTheBlock) {
  auto* block = static_cast<char*>(fast_malloc(6));
  std::memcpy(block, "keep!", 6);
  // Set after the malloc above, so that the realloc is the first allocation counted.
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(fast_realloc(block, 1 << 20), nullptr);
  EXPECT_EQ(get_pointer_size(block), 6u);
  EXPECT_STREQ(block, "keep!");
  // The injected failure is spent by now, so this null comes from the size itself.
  EXPECT_EQ(fast_realloc(block, SIZE_MAX), nullptr);  // no size overflows the header
  EXPECT_EQ(get_pointer_size(block), 6u);
  fast_free(block);
}

TEST_F(FastHeapTest, ImpossibleSizeGivesNull) {
  EXPECT_EQ(fast_malloc(SIZE_MAX), nullptr);
  // Adding a header to such a size would wrap round: with 16 bytes, for example, SIZE_MAX - 8
  // becomes 7, a request that would succeed.
  EXPECT_EQ(fast_malloc(SIZE_MAX - 8), nullptr);
}

TEST_F(FastHeapTest, FreeingNullDoesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fast_free(nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "")
      << "a null block is not taken for a foreign one";
}

// Each thread fills its blocks with its own byte; a block shared by two threads or
// a wrong size shows up when the block is checked before its release.
TEST_F(FastHeapTest, ThreadsShareTheHeap) {
  constexpr int kThreads = 4;
  // One element per thread, so the counts need no lock; they are read only after the joins.
  std::vector<int> damagedBlocks(kThreads, 0);
  auto work = [&damagedBlocks](int thread) {
    // Marks run from 1 to 4, so zeroed memory never passes for a thread's own.
    const auto mark = static_cast<unsigned char>(thread + 1);
    auto release = [&](void* block, std::size_t size) {
      const auto* bytes = static_cast<unsigned char*>(block);
      bool intact = get_pointer_size(block) == size;
      for (std::size_t i = 0; i < size; ++i) intact = intact && bytes[i] == mark;
      if (!intact) ++damagedBlocks[thread];
      fast_free(block);
    };
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (int i = 0; i < 3000; ++i) {
      // Sizes run from 1 to 1249 in steps of 13 and repeat after 97 blocks.
      const std::size_t size = 1 + static_cast<std::size_t>(i % 97) * 13;
      void* block = fast_malloc(size);
      std::memset(block, mark, size);
      blocks.emplace_back(block, size);
      // Releasing the oldest block on every third round mixes frees with allocations: 1000 go
      // here, and 2000 remain for the loop below.
      if (i % 3 == 0) {
        release(blocks.front().first, blocks.front().second);
        blocks.erase(blocks.begin());
      }
    }
    for (auto [block, size] : blocks) release(block, size);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(damagedBlocks, std::vector<int>(kThreads, 0));
}

using FastHeapDeathTest = FastHeapTest;

TEST_F(FastHeapDeathTest, ForeignBlockAborts) {
  alignas(std::max_align_t) unsigned char storage[64] = {};
  // Placed 32 bytes in, so that bytes read just before the pointer are still inside the array.
  void* foreign = storage + 32;
  EXPECT_DEATH(fast_free(foreign), "fast heap: fast_free: block not from the fast heap");
  EXPECT_DEATH(get_pointer_size(foreign), "fast heap: get_pointer_size: block not from the fast heap");
  EXPECT_DEATH(fast_realloc(foreign, 8), "fast heap: fast_realloc: block not from the fast heap");
}

// A freed large block has no pages left: its release is still told apart from a crash.
TEST_F(FastHeapDeathTest, ReleasingAFreedLargeBlockAborts) {
  void* block = fast_malloc(std::size_t{4} << 20);
  fast_free(block);
  // The second free happens in the child; matching the message matters because a plain
  // segmentation fault would count as a death too.
  EXPECT_DEATH(fast_free(block), "fast heap: fast_free: block not from the fast heap or already freed");
  EXPECT_DEATH(get_pointer_size(block), "fast heap: get_pointer_size: block not from the fast heap or already freed");
}

int g_reportCalls[2];
void FirstReport() { ++g_reportCalls[0]; }
// Encodes the order: 11 if the first report ran once before it, 1 if it ran first.
void SecondReport() { g_reportCalls[1] = g_reportCalls[0] * 10 + 1; }

TEST(FastHeapReports, HostCallsEveryRegisteredReportInOrder) {
  EXPECT_FALSE(register_fastheap(nullptr));
  ASSERT_TRUE(register_fastheap(FirstReport));
  ASSERT_TRUE(register_fastheap(SecondReport));
  host::RunFastHeapReports();
  EXPECT_EQ(g_reportCalls[0], 1);
  EXPECT_EQ(g_reportCalls[1], 11);  // ran after the first report
}

}  // namespace
