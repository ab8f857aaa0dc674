/*
 * Checks the tick count and calendar time under a hand-driven test clock, the plausibility of the
 * real clock, and the repeatability of the seeded random source. UseTestClock sets ticks and
 * calendar time together and AdvanceTestClock moves both, so one call can be checked against
 * either.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/system_time.h"

namespace {

class TestClockTest : public ::testing::Test {
 protected:
  // The test clock replaces the real one for later callers too, so it has to be taken out again
  // even after a failed test.
  void TearDown() override { platform::testing::UseRealClock(); }
};

// The day of the week counts from Sunday as 0, which makes Thursday 4 and Friday 5.
void ExpectTime(const SYSTEMTIME& time, WORD year, WORD month, WORD day, WORD dayOfWeek, WORD hour,
                WORD minute, WORD second, WORD ms) {
  EXPECT_EQ(time.wYear, year);
  EXPECT_EQ(time.wMonth, month);
  EXPECT_EQ(time.wDay, day);
  EXPECT_EQ(time.wDayOfWeek, dayOfWeek);
  EXPECT_EQ(time.wHour, hour);
  EXPECT_EQ(time.wMinute, minute);
  EXPECT_EQ(time.wSecond, second);
  EXPECT_EQ(time.wMilliseconds, ms);
}

TEST_F(TestClockTest, StandsStillUntilAdvanced) {
  platform::testing::UseTestClock(1000, MakeSystemTime(2024, 2, 29, 23, 59, 59, 500));
  EXPECT_EQ(GetTickCount(), 1000u);
  SYSTEMTIME local{};
  GetLocalTime(&local);
  ExpectTime(local, 2024, 2, 29, 4, 23, 59, 59, 500);  // a Thursday

  // 23:59:59.500 plus 600 ms crosses midnight by 100 ms. As 2024 is a leap year, the start was 29
  // February and the next day is 1 March.
  platform::testing::AdvanceTestClock(600);
  EXPECT_EQ(GetTickCount(), 1600u);
  GetLocalTime(&local);
  ExpectTime(local, 2024, 3, 1, 5, 0, 0, 0, 100);
  // The test clock has no time zone offset: UTC equals local time.
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  ExpectTime(utc, 2024, 3, 1, 5, 0, 0, 0, 100);
}

TEST_F(TestClockTest, TickCountWrapsAt32Bits) {
  platform::testing::UseTestClock(0xFFFFFF00u, MakeSystemTime(2009, 10, 7, 12, 0, 0, 0));
  // 0xFFFFFF00 + 0x200 = 0x100000100, of which the low 32 bits, 0x100, remain.
  platform::testing::AdvanceTestClock(0x200);
  EXPECT_EQ(GetTickCount(), 0x100u);
}

TEST(RealClock, GivesWellFormedTimes) {
  SYSTEMTIME local{}, utc{};
  GetLocalTime(&local);
  GetSystemTime(&utc);
  for (const SYSTEMTIME& time : {local, utc}) {
    EXPECT_GE(time.wMonth, 1);
    EXPECT_LE(time.wMonth, 12);
    EXPECT_GE(time.wDay, 1);
    EXPECT_LE(time.wDay, 31);
    EXPECT_LE(time.wDayOfWeek, 6);
    EXPECT_LE(time.wHour, 23);
    EXPECT_LE(time.wMinute, 59);
    // 60 is allowed for a leap second.
    EXPECT_LE(time.wSecond, 60);
    EXPECT_LE(time.wMilliseconds, 999);
  }
}

TEST(RandomSource, SameSeedSameNumbers) {
  auto draw = [](std::uint32_t seed) {
    platform::testing::SeedRandom(seed);
    std::vector<DWORD> numbers;
    for (int i = 0; i < 8; ++i) numbers.push_back(Random());
    return numbers;
  };
  const auto first = draw(42);
  EXPECT_EQ(draw(42), first);
  EXPECT_NE(draw(43), first);
  // Rules out a source that repeats one number, which would pass the same-seed check.
  EXPECT_GT(std::set<DWORD>(first.begin(), first.end()).size(), 1u);
}

}  // namespace
