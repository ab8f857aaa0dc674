// Threads behind handles: start routine and argument, exit codes, waits, ids,
// suspension, priorities and the forced end.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>

#include "platform/events.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "support/generous_wait.h"

namespace {

// A routine that waits for `release`, then returns `code`.
struct Gate {
  // Manual reset: once set it stays signalled, so a test may set it before the thread has begun to
  // wait.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> seenId{0};
  // Negative until the routine has passed the gate, which lets a test poll for that moment when
  // the thread handle cannot tell it.
  std::atomic<int> seenPriority{-1};
  std::atomic<bool> ran{false};
  DWORD code = 0;
  // The gate lives on the test's stack, so a test has to see the routine finish with it, through
  // the thread handle or seenPriority, before it returns.
  ~Gate() { CloseHandle(release); }

  static DWORD Run(LPVOID parameter) {
    auto* gate = static_cast<Gate*>(parameter);
    gate->ran = true;
    gate->seenId = GetCurrentThreadId();
    WaitForSingleObject(gate->release, INFINITE);
    // Copied first, because a test that polls seenPriority may destroy the gate as soon as the
    // next line has stored it.
    DWORD code = gate->code;
    gate->seenPriority = GetThreadPriority(GetCurrentThread());  // the gate's last use here
    return code;
  }
};

TEST(ThreadsTest, ExitCodeIsStillActiveUntilTheRoutineReturnsItsValue) {
  Gate gate;
  gate.code = 42;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0x10000, Gate::Run, &gate, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  ASSERT_NE(thread, nullptr);

  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  // The routine is still held at the gate, so the thread cannot have ended by now.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  SetEvent(gate.release);
  ASSERT_EQ(WaitForSingleObject(thread, kGenerousMs), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(gate.seenId.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_TRUE(CloseHandle(thread));
}

// Makes unwinding visible: the flag turns true only if the destructor of a local object runs.
struct SetOnDestruction {
  std::atomic<bool>& flag;
  ~SetOnDestruction() { flag = true; }
};

DWORD ExitEarly(LPVOID parameter) {
  SetOnDestruction guard{*static_cast<std::atomic<bool>*>(parameter)};
  // Does not come back, so no return value is needed. The guard above is still alive here and has
  // to be destroyed on the way out.
  ExitThread(7);
}

TEST(ThreadsTest, ExitThreadEndsWithItsCodeAndUnwindsTheStack) {
  std::atomic<bool> unwound{false};
  HANDLE thread = CreateThread(nullptr, 0, ExitEarly, &unwound, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // Read after the wait, so the stack must be unwound before the handle is signalled.
  EXPECT_TRUE(unwound);
  CloseHandle(thread);
}

TEST(ThreadsTest, ASuspendedThreadWaitsForResumeThread) {
  Gate gate;
  // Released before the thread exists, so that only the suspension can keep the routine from
  // running.
  SetEvent(gate.release);
  HANDLE thread = CreateThread(nullptr, 0, Gate::Run, &gate, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);
  EXPECT_FALSE(gate.ran);

  // The result is the suspend count before the call: 1 for the thread created suspended, and 0
  // further down, where nothing is left to resume.
  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(thread, kGenerousMs), WAIT_OBJECT_0);
  EXPECT_TRUE(gate.ran);
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

TEST(ThreadsTest, PriorityIsRecordedAndLowersTheNiceValue) {
  Gate gate;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Gate::Run, &gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);

  ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_IDLE));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  // getpriority may return -1 as a valid nice value, so only errno, cleared beforehand, tells a
  // failure.
  errno = 0;
  // Linux keeps a nice value for each thread, so the id from CreateThread must be one the kernel
  // knows.
  int nice = getpriority(PRIO_PROCESS, id);
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(nice, 19);  // making a thread less urgent is always allowed

  SetEvent(gate.release);
  ASSERT_EQ(WaitForSingleObject(thread, kGenerousMs), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenPriority.load(), THREAD_PRIORITY_IDLE);  // seen through GetCurrentThread
  CloseHandle(thread);
}

TEST(ThreadsTest, PriorityOutsideTheEightLevelsIsRefused) {
  // The levels run from 0 to 7, so 8 and -1 are the nearest values outside. The refused calls must
  // leave the priority as it was.
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 8));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), -1));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(ThreadsTest, ThreadCallsOnAHandleThatIsNoThreadFail) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetThreadPriority(event), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_FALSE(SetThreadPriority(event, THREAD_PRIORITY_NORMAL));
  EXPECT_FALSE(TerminateThread(event, 3));
  // Failure is all ones here, since 0 is a valid earlier suspend count.
  EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
  CloseHandle(event);
}

TEST(ThreadsTest, TerminateThreadSignalsTheHandleAndLeavesTheThreadRunning) {
  Gate gate;
  // Differs from the forced code 3, so a report of 1 would show that the routine's own result had
  // replaced it.
  gate.code = 1;
  HANDLE thread = CreateThread(nullptr, 0, Gate::Run, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);

  EXPECT_TRUE(TerminateThread(thread, 3));
  // A wait of zero is enough: the routine is still held at the gate, so the signal can come only
  // from the forced end.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 3u);

  // The thread itself was not killed: it finishes its routine, and the code the
  // handle reports stays the forced one.
  SetEvent(gate.release);
  while (gate.seenPriority.load() < 0) Sleep(1);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(thread);
}

TEST(ThreadsTest, CreateThreadWithoutRoutineFails) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
