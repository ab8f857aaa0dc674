/*
 * Checks that a critical section can be entered again by its owner, stays closed to others until
 * the last leave, and keeps concurrent updates apart. The fixture creates and deletes the section
 * around each test.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/critical_section.h"

namespace {

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&section_); }
  void TearDown() override { DeleteCriticalSection(&section_); }
  CRITICAL_SECTION section_;
};

// The attempt needs its own thread because the owner could simply enter again. A successful entry
// is undone on that same thread, leaving the section as it was.
bool TakenByAnotherThread(LPCRITICAL_SECTION section) {
  bool taken = false;
  std::thread other([&] {
    taken = TryEnterCriticalSection(section);
    if (taken) LeaveCriticalSection(section);
  });
  other.join();
  return taken;
}

TEST_F(CriticalSectionTest, OwnerCanEnterAgainAndOthersWait) {
  EnterCriticalSection(&section_);
  EnterCriticalSection(&section_);
  EXPECT_FALSE(TakenByAnotherThread(&section_));
  LeaveCriticalSection(&section_);
  EXPECT_FALSE(TakenByAnotherThread(&section_));  // still held once
  LeaveCriticalSection(&section_);
  EXPECT_TRUE(TakenByAnotherThread(&section_));
}

TEST_F(CriticalSectionTest, SerialisesThreads) {
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&section_);
        // Reading and writing in separate steps would lose updates if two threads got in together,
        // and the total would fall short of 4 * 10000 = 40000.
        const long seen = counter;
        counter = seen + 1;
        LeaveCriticalSection(&section_);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
