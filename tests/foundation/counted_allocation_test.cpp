/*
 * Checks a heap that keeps a running total of the bytes it has handed out, reached both through
 * its own allocate, resize and free calls and through operator new and delete. Nearly every test
 * reads the shared count first, does its work, and then expects the count to be back or moved by
 * an exact amount, so nothing assumes a total of zero at the start. Failures are injected just
 * ahead of the call that should meet them, and the fixture disarms the injection after each test.
 * The last two tests cover the printed report, once called directly and once through the host.
 */
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "counted_heap_fixture.h"
#include "foundation/CountedAllocation.h"
#include "host/fast_heap.h"
#include "support/debug_capture.h"

namespace {

using CountedAllocationTest = CountedHeapTest;

TEST_F(CountedAllocationTest, ReleaseBringsTheCountBack) {
  const std::uint32_t before = Used();
  void* block = CountedAlloc(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(get_pointer_size(block), 100u);
  EXPECT_EQ(Used(), before + 100);
  CountedFree(block);
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedAllocationTest, FailedAllocationReturnsNullAndCountsNothing) {
  const std::uint32_t before = Used();
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(CountedAlloc(64), nullptr);
  EXPECT_EQ(Used(), before);
  // The failure is armed again because the first one was spent on the CountedAlloc above. The
  // nothrow form has to give null, not throw.
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(new (std::nothrow) char[64], nullptr);
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedAllocationTest, ThrowingNewRaisesBadAllocAndCountsNothing) {
  const std::uint32_t before = Used();
  host::testing::FailNthAllocation(1);
  // Calls the operator as a function, since a compiler may drop the allocation of a new-expression
  // whose result is unused, and then nothing would fail.
  EXPECT_THROW(static_cast<void>(::operator new(64)), std::bad_alloc);
  EXPECT_EQ(Used(), before);
}

int g_handlerCalls = 0;
// Returns without freeing anything. To operator new a handler that returns means "try again", so
// the retry succeeds here just because the injected failure hits a single allocation.
void CountingNewHandler() { ++g_handlerCalls; }

TEST_F(CountedAllocationTest, ThrowingNewAsksTheNewHandlerAndTriesAgain) {
  g_handlerCalls = 0;
  std::new_handler previous = std::set_new_handler(CountingNewHandler);
  host::testing::FailNthAllocation(1);
  void* block = ::operator new(32);
  // Put back before the checks and the release, so that no later allocation can reach the counting
  // handler.
  std::set_new_handler(previous);
  EXPECT_EQ(g_handlerCalls, 1);
  EXPECT_NE(block, nullptr);
  ::operator delete(block);
}

TEST_F(CountedAllocationTest, FailedResizeKeepsTheBlockAndTheCount) {
  auto* block = static_cast<char*>(CountedAlloc(8));
  ASSERT_NE(block, nullptr);
  // Five bytes: the four letters and the terminator that EXPECT_STREQ needs.
  std::memcpy(block, "kept", 5);
  // Read after the first allocation, so `before` already holds the block's 8 bytes.
  const std::uint32_t before = Used();
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(CountedRealloc(block, 4096), nullptr);
  EXPECT_EQ(Used(), before);
  EXPECT_STREQ(block, "kept");
  EXPECT_EQ(get_pointer_size(block), 8u);

  auto* grown = static_cast<char*>(CountedRealloc(block, 4096));
  ASSERT_NE(grown, nullptr);
  // The old 8 bytes leave the count and 4096 enter it: with before = 8 the result is 4096. The old
  // block now belongs to the resize, so just `grown` is freed below.
  EXPECT_EQ(Used(), before - 8 + 4096);
  EXPECT_STREQ(grown, "kept");
  CountedFree(grown);
  EXPECT_EQ(Used(), before - 8);
}

TEST_F(CountedAllocationTest, ReleasingNullChangesNothing) {
  const std::uint32_t before = Used();
  CountedFree(nullptr);
  ::operator delete(nullptr);
  delete[] static_cast<char*>(nullptr);
  EXPECT_EQ(Used(), before);
}

// Where a test's blocks escape to, so that the compiler cannot leave out their allocation.
const void* volatile g_escaped;

// Its alignment of 64 is above what plain operator new promises on common platforms, so new and
// delete pick the overloads that take an alignment.
struct alignas(64) CacheLine {
  unsigned char bytes[64];
};

TEST_F(CountedAllocationTest, EveryFormOfNewIsCountedAndReleased) {
  const std::uint32_t before = Used();
  auto* single = new int(7);
  auto* array = new int[10];
  auto* quiet = new (std::nothrow) int[3];
  auto* line = new CacheLine;
  auto* lines = new CacheLine[3];
  auto* quietLine = new (std::nothrow) CacheLine;
  for (const void* block : {static_cast<const void*>(single), static_cast<const void*>(array),
                            static_cast<const void*>(quiet)}) {
    // A write to a volatile is an effect the compiler must keep, which ties each block to
    // something observable.
    g_escaped = block;
  }
  EXPECT_GT(Used(), before);
  for (const void* aligned : {static_cast<const void*>(line), static_cast<const void*>(lines),
                              static_cast<const void*>(quietLine)}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
  }
  delete single;
  delete[] array;
  delete[] quiet;
  delete line;
  delete[] lines;
  delete quietLine;
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedAllocationTest, StandardContainersAreCounted) {
  const std::uint32_t before = Used();
  {
    std::vector<int> numbers(1000);
    std::string text(500, 'x');
    g_escaped = numbers.data();
    g_escaped = text.data();
    // A lower bound, since a container may reserve more than its size and the string also stores a
    // terminator. With a 4-byte int it is 4000 + 500 = 4500 bytes.
    EXPECT_GE(Used(), before + 1000 * sizeof(int) + 500);
  }
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedAllocationTest, CountStaysExactAcrossThreads) {
  std::vector<std::thread> threads;
  // Reserved before the count is read: the vector's storage is then part of `before` and still
  // held at the final check. Growth inside the loop would make the two differ.
  threads.reserve(4);
  const std::uint32_t before = Used();
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 5000; ++i) {
        // Sizes run from 1 to 200 and start over: i = 199 asks for 200 bytes, i = 200 for 1.
        void* block = CountedAlloc(static_cast<std::size_t>(1 + i % 200));
        CountedFree(block);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Used(), before);
}

TEST_F(CountedAllocationTest, ReportPrintsTheCount) {
  DebugOutputCapture capture;
  // Puts a known number in the counter so that the printed text can be compared whole.
  const std::uint32_t saved = UsedSize.exchange(4096);
  ReportUsedSize();
  // The subtraction wraps in unsigned arithmetic and the addition wraps back. With saved = 1000
  // and 24 bytes counted meanwhile, 4120 + (1000 - 4096) gives 1024.
  UsedSize.fetch_add(saved - 4096u);  // keeps what was counted meanwhile
  EXPECT_EQ(capture.Lines(), std::vector<std::u16string>{u"\tName: VistorelService , Used size:4096\n"});
}

TEST_F(CountedAllocationTest, RegisteredReportRunsWhenTheHostAsks) {
  ASSERT_TRUE(RegisterFastHeapReport());
  DebugOutputCapture capture;
  host::RunFastHeapReports();
  // Matches the text up to the number, because the live count is not known here.
  EXPECT_EQ(capture.LinesContaining(u"\tName: VistorelService , Used size:").size(), 1u);
}

}  // namespace
