// The kernel object behind a thread handle: the thread's run state, exit code and
// priority level, shared by the handle and the thread itself.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "kernel_object.h"
#include "platform/threads.h"

namespace platform {

class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(bool suspended);

  // Signalled once the thread has finished (or been given up by TerminateThread).
  DWORD Wait(DWORD timeoutMs) override;

  // Called on the thread itself: records its Linux id, applies a level set before.
  void Bind();
  DWORD Id() const;
  // Blocks until the kernel id is known (the new thread has called Bind).
  void WaitUntilBound();

  // Returns the previous suspend count.
  DWORD Resume();
  void WaitUntilResumed();

  // The thread's last act: records the exit code unless TerminateThread gave one.
  void Finish(DWORD exitCode);
  // TerminateThread: signalled at once with `exitCode`; the thread runs on detached.
  // False when the thread had already finished.
  bool GiveUp(DWORD exitCode);
  DWORD ExitCode() const;

  void SetPriorityLevel(int level);
  int PriorityLevel() const;

 private:
  void ApplyNiceLocked();

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_suspended;
  bool m_finished = false;   // what the handle reports
  bool m_running = false;    // the Linux thread still runs our code: its id is valid
  bool m_levelPending = false;
  DWORD m_exitCode = STILL_ACTIVE;
  int m_level = THREAD_PRIORITY_NORMAL;
  pid_t m_tid = 0;
};

// The calling thread's object: the one CreateThread made for it, or one made on
// first use for a thread the platform did not start (the main thread, for instance).
const std::shared_ptr<ThreadObject>& CurrentThreadObject();
// Makes `object` the calling thread's object (the start of a CreateThread thread).
void AdoptCurrentThreadObject(std::shared_ptr<ThreadObject> object);

}  // namespace platform
