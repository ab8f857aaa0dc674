// The system clocks and the system random number source, with a test clock and a
// seedable random source through the testing hooks.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstdint>

#include "platform/types.h"

// Milliseconds since an arbitrary start, monotonic, wrapping at 32 bits.
DWORD GetTickCount();
// The wall-clock time in the local time zone, and in UTC.
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
// A pseudo-random 32-bit number.
DWORD Random();

namespace platform::testing {

// Replaces the clocks by a test clock that stands still until advanced: the tick
// count starts at `tickCount` and the local time at `localTime`. The test clock's
// zone is UTC, so GetSystemTime gives the same time as GetLocalTime.
void UseTestClock(DWORD tickCount, const SYSTEMTIME& localTime);
// Moves the test clock's tick count (wrapping) and time forward together.
void AdvanceTestClock(DWORD milliseconds);
// Back to the system's clocks.
void UseRealClock();

// Restarts the random source from `seed`: the same seed gives the same numbers.
void SeedRandom(std::uint32_t seed);

}  // namespace platform::testing

#pragma GCC visibility pop
