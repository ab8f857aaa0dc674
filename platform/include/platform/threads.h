// Threads behind handles, their priorities on the device's eight-level scale, and
// the calling thread's identity.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000u;
// GetExitCodeThread's answer while the thread runs.
constexpr DWORD STILL_ACTIVE = 259;

// The eight levels, 0 most urgent. A new thread runs at THREAD_PRIORITY_NORMAL.
enum : int {
  THREAD_PRIORITY_TIME_CRITICAL = 0,
  THREAD_PRIORITY_HIGHEST = 1,
  THREAD_PRIORITY_ABOVE_NORMAL = 2,
  THREAD_PRIORITY_NORMAL = 3,
  THREAD_PRIORITY_BELOW_NORMAL = 4,
  THREAD_PRIORITY_LOWEST = 5,
  THREAD_PRIORITY_ABOVE_IDLE = 6,
  THREAD_PRIORITY_IDLE = 7,
};
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Starts `start(parameter)` on a new thread; its return value becomes the exit code.
// A stack size below the system's default thread stack keeps the default. With
// CREATE_SUSPENDED the thread waits for ResumeThread before it calls `start`.
// Returns the handle (null on failure, with the last error) and the thread's id.
HANDLE CreateThread(LPVOID security, DWORD stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
// Lets a thread created suspended run. Returns the previous suspend count (1, or 0
// when it was running already), 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);

// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Ends the calling thread with `exitCode`; the stack unwinds, destructors run.
[[noreturn]] void ExitThread(DWORD exitCode);
// A thread cannot be ended safely from outside on Linux: the thread is logged, its
// handle reports `exitCode` and is signalled at once, and the thread itself is left
// to run on, detached. Returns FALSE for a handle that is not a thread.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

// A pseudo handle that stands for the calling thread in the priority functions.
HANDLE GetCurrentThread();
// The calling thread's id (its Linux thread id), unique while the thread lives.
DWORD GetCurrentThreadId();

// Records the level and applies it to the thread's nice value where Linux allows
// (raising urgency needs privileges; the level is recorded either way).
BOOL SetThreadPriority(HANDLE thread, int priority);
// The recorded level, or THREAD_PRIORITY_ERROR_RETURN.
int GetThreadPriority(HANDLE thread);

// Sleeps for `milliseconds` (INFINITE: for ever); 0 yields the processor.
void Sleep(DWORD milliseconds);

#pragma GCC visibility pop
