// GetTickCount, GetLocalTime and GetSystemTime over the Linux clocks, or over the
// test clock while a test has installed one.
#include <time.h>

#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace platform {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;

// The lock guards the other fields. Both times move together, so tick differences and wall time
// agree in a test.
struct TestClock {
  std::mutex lock;
  bool active = false;
  DWORD tickCount = 0;
  std::int64_t unixMilliseconds = 0;  // the test clock's time, UTC
};

TestClock& Clock() {
  static TestClock* clock = new TestClock;  // outlives every static destructor
  return *clock;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before.
  year -= month <= 2;
  // An era is 400 years, or 146097 days. The adjustment for negative years makes the division
  // round down.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // March is month 0 here, and (153 * m + 2) / 5 gives the days before month m: 0, 31, 61, 92 and
  // so on.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the distance from 0000-03-01 to 1970-01-01. That date itself becomes year 1969, era
  // 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The day of the week in the input is ignored; the conversion back works it out from the date.
std::int64_t UnixMilliseconds(const SYSTEMTIME& time) {
  const std::int64_t days = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
  return days * kMillisecondsPerDay +
         ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
}

void FromBrokenDown(const struct tm& broken, long nanoseconds, SYSTEMTIME* time) {
  // struct tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1.
  time->wYear = static_cast<WORD>(broken.tm_year + 1900);
  time->wMonth = static_cast<WORD>(broken.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(broken.tm_wday);
  time->wDay = static_cast<WORD>(broken.tm_mday);
  time->wHour = static_cast<WORD>(broken.tm_hour);
  time->wMinute = static_cast<WORD>(broken.tm_min);
  time->wSecond = static_cast<WORD>(broken.tm_sec);
  time->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

void FromUnixMilliseconds(std::int64_t milliseconds, SYSTEMTIME* time) {
  // Rounds down for times before 1970 too, so the remainder stays within 0 to 999: -1 ms gives
  // second -1 and 999 ms, not second 0 and -1 ms.
  const std::int64_t seconds = milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000;
  const time_t whole = static_cast<time_t>(seconds);
  struct tm broken {};
  gmtime_r(&whole, &broken);
  FromBrokenDown(broken, static_cast<long>(milliseconds - seconds * 1000) * 1000000, time);
}

// The test clock's time when one is active.
bool TestClockTime(std::int64_t* unixMilliseconds) {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  if (!clock.active) return false;
  *unixMilliseconds = clock.unixMilliseconds;
  return true;
}

// A null time is ignored. With the test clock active, `local` has no effect: local and system time
// are the same, whatever the time zone of the machine.
void WallTime(SYSTEMTIME* time, bool local) {
  if (!time) return;
  std::int64_t testTime = 0;
  if (TestClockTime(&testTime)) {
    FromUnixMilliseconds(testTime, time);
    return;
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm broken {};
  if (local) {
    localtime_r(&now.tv_sec, &broken);
  } else {
    gmtime_r(&now.tv_sec, &broken);
  }
  FromBrokenDown(broken, now.tv_nsec, time);
}

}  // namespace

namespace testing {

void UseTestClock(DWORD tickCount, const SYSTEMTIME& localTime) {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  clock.active = true;
  clock.tickCount = tickCount;
  // The fields are taken as they stand, without a zone shift, so GetLocalTime gives back exactly
  // the time passed here.
  clock.unixMilliseconds = UnixMilliseconds(localTime);
}

void AdvanceTestClock(DWORD milliseconds) {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  // Wraps past 2^32 like the real tick count, so a test can start just below the limit and step
  // over it.
  clock.tickCount += milliseconds;
  clock.unixMilliseconds += milliseconds;
}

void UseRealClock() {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  // The stored times stay but are no longer read; the next UseTestClock overwrites them.
  clock.active = false;
}

}  // namespace testing
}  // namespace platform

DWORD GetTickCount() {
  {
    platform::TestClock& clock = platform::Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    if (clock.active) return clock.tickCount;
  }
  struct timespec now {};
  // The monotonic clock does not jump when the wall clock is set, so intervals stay correct.
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t milliseconds =
      static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  // Keeps the low 32 bits, which wrap to 0 about every 49.7 days. Measure an interval by unsigned
  // subtraction, now - start, which stays right across one wrap; do not compare two ticks
  // directly.
  return static_cast<DWORD>(milliseconds);
}

void GetLocalTime(SYSTEMTIME* time) { platform::WallTime(time, true); }

void GetSystemTime(SYSTEMTIME* time) { platform::WallTime(time, false); }
