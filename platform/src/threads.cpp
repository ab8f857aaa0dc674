/*
 * Implements the Win32 thread calls on detached POSIX threads. CreateThread hands a StartInfo to
 * ThreadMain, which adopts the shared ThreadObject, binds its Linux id, waits until it is resumed
 * and runs the start routine; FinishOnExit then records the exit code. The calls that take a
 * handle find that object through LookupThread and read or change its state.
 */
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "kernel_object.h"
#include "platform/debug_output.h"
#include "platform/threads.h"
#include "thread_object.h"

namespace {

const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

// The exit code ExitThread hands to the end of ThreadMain while the stack unwinds.
thread_local DWORD t_exitCode = 0;

struct StartInfo {
  std::shared_ptr<platform::ThreadObject> thread;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

// Marks the thread finished as its last act, whether the start routine returned or
// ExitThread unwound the stack.
struct FinishOnExit {
  platform::ThreadObject& thread;
  ~FinishOnExit() { thread.Finish(t_exitCode); }
};

void* ThreadMain(void* argument) {
  std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(argument));
  std::shared_ptr<platform::ThreadObject> thread = info->thread;
  platform::AdoptCurrentThreadObject(thread);
  // Must come before the wait for Resume: CreateThread blocks until the id is known, for a
  // suspended thread too.
  thread->Bind();
  thread->WaitUntilResumed();
  // Declared after `thread`, so it is destroyed first, while the object is still referenced.
  FinishOnExit finish{*thread};
  t_exitCode = info->start(info->parameter);
  return nullptr;
}

// The pseudo handle is resolved at each use, so it means the thread making the call, not the one
// that obtained it.
std::shared_ptr<platform::ThreadObject> LookupThread(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle) return platform::CurrentThreadObject();
  return platform::LookupHandleAs<platform::ThreadObject>(handle);
}

std::size_t DefaultStackSize() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

}  // namespace

HANDLE CreateThread(LPVOID, DWORD stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<platform::ThreadObject>((flags & CREATE_SUSPENDED) != 0);
  auto info = std::make_unique<StartInfo>(StartInfo{thread, start, parameter});

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Image decoders and the video thumbnailer need more stack than a device thread
  // had, so a small request keeps the system's default.
  if (stackSize > DefaultStackSize()) pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t id;
  // `info` keeps ownership until the start has succeeded, so a failed start frees the StartInfo on
  // return.
  int error = pthread_create(&id, &attributes, ThreadMain, info.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(error));
    return nullptr;
  }
  // release() only drops the pointer and does not touch the StartInfo, which the new thread may
  // already have deleted.
  info.release();  // ThreadMain owns it now
  thread->WaitUntilBound();
  if (threadId) *threadId = thread->Id();
  return platform::RegisterHandle(thread);
}

// Suspension is a flag, not a nesting count: the first call on a suspended thread returns 1, later
// ones 0. An unknown handle gives 0xFFFFFFFF.
DWORD ResumeThread(HANDLE handle) {
  auto thread = LookupThread(handle);
  return thread ? thread->Resume() : 0xFFFFFFFFu;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
  auto thread = LookupThread(handle);
  if (!thread) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = thread->ExitCode();
  return TRUE;
}

void ExitThread(DWORD exitCode) {
  // Set before the unwind, because the destructor of FinishOnExit reads it.
  t_exitCode = exitCode;
  pthread_exit(nullptr);  // unwinds the stack; ThreadMain's FinishOnExit records the code
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode) {
  auto thread = LookupThread(handle);
  if (!thread) return FALSE;
  // Wakes the waiters at once without stopping the thread. If it had already finished, its exit
  // code stays and the call still succeeds.
  if (thread->GiveUp(exitCode)) {
    NKDbgPrintfW(u"TerminateThread: thread %x cannot be ended safely; left running detached, exit code %u\n",
                 thread->Id(), exitCode);
  }
  return TRUE;
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

// The same Linux id that Bind records, so it equals what CreateThread stored in `threadId` for
// this thread.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

BOOL SetThreadPriority(HANDLE handle, int priority) {
  auto thread = LookupThread(handle);
  if (!thread) return FALSE;
  // Lower numbers are more urgent. The check also keeps the level inside the eight-entry nice
  // table it later indexes.
  if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  thread->SetPriorityLevel(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  auto thread = LookupThread(handle);
  return thread ? thread->PriorityLevel() : THREAD_PRIORITY_ERROR_RETURN;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
