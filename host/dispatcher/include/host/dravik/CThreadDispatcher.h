// CThreadDispatcher: the UI engine's queue of calls to run on one thread. Any thread
// posts; the owning thread runs the calls in the order of posting, between script
// steps. Thread id 0 is the UI thread, the one that runs the scripts.
//
// A posted call is an object of the poster's own (`DispatcherCall`): the dispatcher
// runs it and then disposes of it through its own operation, so that a service module
// frees its call with the allocator that made it.
#pragma once

#include "platform/types.h"

namespace dravik {

class DispatcherCall {
 public:
  // Runs on the dispatcher's thread, once.
  virtual void Invoke() = 0;
  // Frees the call; after Invoke, or unrun when the dispatcher is destroyed.
  virtual void Dispose() = 0;

 protected:
  ~DispatcherCall() = default;
};

class CThreadDispatcher {
 public:
  using ThreadID = DWORD;

  // The dispatcher of a thread; for 0, the UI thread's, made on first use. Never null
  // for 0.
  static CThreadDispatcher* GetDispatcherForThread(ThreadID id);

  // A fresh call id; safe from any thread.
  DWORD GetNextID();
  // Queues `call` under the dispatcher's lock, raises its new-work notification and
  // wakes its thread; returns the call id at once. Safe from any thread; never waits
  // for the dispatcher's thread.
  DWORD Post(DWORD callId, DispatcherCall* call);

  // The loop, on the dispatcher's own thread. Runs queued calls (those posted while
  // it runs included) until the queue is empty; returns how many ran.
  DWORD RunUntilIdle();
  // Runs calls as they come until StopLoop is called from one of them, or `timeoutMs`
  // has passed; true when stopped, false when the time ran out.
  bool RunUntilStopped(DWORD timeoutMs);
  // Runs calls as they come for `ms` milliseconds.
  void RunFor(DWORD ms);
  // Ends the RunUntilStopped in progress after the current call.
  void StopLoop();
  // Calls queued and not yet run.
  DWORD PendingCount();
  // Disposes of the queued calls without running them; returns how many. A host
  // calls it before it unloads a module whose calls may still be queued.
  DWORD DiscardPending();

 private:
  CThreadDispatcher();
  ~CThreadDispatcher();
  struct Queue;
  Queue* m_Queue;
};

}  // namespace dravik
