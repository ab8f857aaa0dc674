// Unnamed events: manual and automatic reset, timed waits, waits across threads.
#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "support/generous_wait.h"

namespace {

TEST(EventsTest, ManualResetEventStaysSignalledUntilReset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  // A timed wait has to run out just as the poll with 0 ms does.
  EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);

  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // The earlier wait did not use up the signal. If it had, this wait without a limit would hang
  // the test.
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);

  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(EventsTest, InitialStateSignalled) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST(EventsTest, AutoResetEventReleasesOneWaitPerSignal) {
  // FALSE as the second argument selects automatic reset: the first successful wait clears the
  // signal, so the next one times out.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  SetEvent(event);  // a signal does not add up
  // Two signals in a row release a single wait, because the event holds a state and not a count.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

// Hands the wait's result back as the thread's exit code, so the test can tell a release from a
// failure.
DWORD WaitForEvent(LPVOID event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }

TEST(EventsTest, SetEventReleasesAWaiterOnAnotherThread) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE waiter = CreateThread(nullptr, 0, WaitForEvent, event, 0, nullptr);
  ASSERT_NE(waiter, nullptr);
  // The thread must still be blocked after 50 ms, which shows that the signal below is what ends
  // it.
  EXPECT_EQ(WaitForSingleObject(waiter, 50), WAIT_TIMEOUT);

  SetEvent(event);
  ASSERT_EQ(WaitForSingleObject(waiter, kGenerousMs), WAIT_OBJECT_0);
  // Preset to a failure value, so the check below cannot pass unless the exit code was really
  // fetched.
  DWORD result = WAIT_FAILED;
  GetExitCodeThread(waiter, &result);
  EXPECT_EQ(result, WAIT_OBJECT_0);
  CloseHandle(waiter);
  // Closed after the waiter has ended, so no thread is still waiting on the event.
  CloseHandle(event);
}

TEST(EventsTest, NamedEventsAreNotSupported) {
  // A name makes creation fail with a null handle instead of quietly giving an unnamed event.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"SomeEvent"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(EventsTest, EventCallsOnClosedOrForeignHandlesFail) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(event);
  // The old handle value is used on purpose; nothing creates a handle in between that could take
  // it over.
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
}

}  // namespace
