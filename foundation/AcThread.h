// AcThread: a named worker thread that calls the derived class's Step over and
// over. Other threads start, pause (optionally waiting until the worker stands
// still between two steps), resume and stop it; the worker may pause itself.
#pragma once

#include <atomic>

#include "foundation/ScopedKernelHandle.h"
#include "platform/types.h"

enum AcThreadState : DWORD {
  AcThreadStopped = 0,
  AcThreadPaused = 1,
  AcThreadRunning = 2,
};

class AcThread {
 public:
  // How long Stop, a waiting Pause and the destructor wait for the worker.
  static constexpr DWORD kWaitLimitMs = 300000;

  AcThread(const AcThread&) = delete;
  AcThread& operator=(const AcThread&) = delete;

  // Ends the worker (by force once the wait limit has passed) and frees the handle
  // and events. A derived class must stop the worker in its own destructor: this
  // one runs when the derived part, whose Step the worker calls, is already gone.
  virtual ~AcThread();

  // Creates the worker unless it is still alive.
  void Start();
  // Asks the worker to end and waits for it. Returns its exit code; 1 on the worker
  // itself or when the worker is stopped already; 0 without a thread.
  DWORD Stop(BOOL wait);
  // Asks the worker to pause; with `wait`, and not on the worker, also waits until
  // it stands still between two steps. 1, or 0 without a thread.
  BOOL Pause(BOOL wait);
  // Lets a paused worker go on. 1, or 0 without a thread.
  BOOL Resume();
  // Applies `priority` to the worker, keeping the stored one. The platform call's
  // result, or 0 without a thread.
  BOOL SetPriority(int priority);

 protected:
  // `priority` is a level of the eight-level scale (0 most urgent, 7 idle).
  AcThread(LPCWSTR name, int priority, DWORD waitLimitMs = kWaitLimitMs);

  // One unit of the worker's work: nonzero to go on, 0 when the work is done for good.
  virtual BOOL Step() = 0;

  // For a Step that works through several slices: whether a pause or a stop has been
  // asked for and not yet acted on.
  bool IsPauseRequested() const { return m_PauseRequest != FALSE; }
  bool IsStopRequested() const { return m_StopRequest != FALSE; }

 private:
  // Values of the pause request besides FALSE.
  static constexpr BOOL kPauseAsked = TRUE;
  static constexpr BOOL kOwnPause = 2;

  static DWORD ThreadEntry(LPVOID self);
  // The worker's run loop; returns the thread's exit code (1, or 2 after a stop).
  DWORD _ThreadRunningFunction();
  bool IsCallerTheWorker() const;
  // Raises the worker to the caller's priority when that is more urgent.
  void RaisePriorityToCaller(const WCHAR* logFormat, DWORD number);

  WCHAR m_Name[32];
  int m_Priority;
  // Atomic: the worker's own Pause and Stop read it while a controller may be in Start.
  std::atomic<HANDLE> m_Thread{nullptr};
  std::atomic<DWORD> m_ThreadId{0};
  // Written by the worker, and by Start before the worker runs.
  std::atomic<DWORD> m_State{AcThreadStopped};
  std::atomic<BOOL> m_StopRequest{FALSE};
  // kPauseAsked from another thread, kOwnPause from the worker's own Pause.
  std::atomic<BOOL> m_PauseRequest{FALSE};
  // Counted up by every Resume before it clears the pause request: a step that paused
  // itself while a Resume came gives way to that Resume (see _ThreadRunningFunction).
  std::atomic<DWORD> m_ResumeCount{0};
  // Closed as the members end, the paused event first.
  ScopedKernelHandle m_ResumeEvent;
  ScopedKernelHandle m_PausedEvent;
  const DWORD m_WaitLimitMs;
};
