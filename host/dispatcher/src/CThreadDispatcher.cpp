// The UI thread's dispatcher: a queue under a mutex, a condition that wakes the
// loop, and the loop's run operations on the thread that owns the dispatcher.
#include "host/dravik/CThreadDispatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace dravik {

struct CThreadDispatcher::Queue {
  struct Entry {
    DWORD callId;
    DispatcherCall* call;
  };

  std::mutex lock;
  std::condition_variable newWork;
  std::deque<Entry> calls;
  std::atomic<DWORD> nextId{1};
  // RunUntilStopped calls in progress, and whether StopLoop asked the innermost to end.
  int stoppableRuns = 0;
  bool stopRequested = false;

  // Takes the first call off the queue and runs and disposes of it with the lock let
  // go meanwhile; `guard` holds the lock before and after.
  void RunFirst(std::unique_lock<std::mutex>& guard) {
    DispatcherCall* call = calls.front().call;
    calls.pop_front();
    guard.unlock();
    call->Invoke();
    call->Dispose();
    guard.lock();
  }
};

using Clock = std::chrono::steady_clock;

CThreadDispatcher::CThreadDispatcher() : m_Queue(new Queue) {}

CThreadDispatcher::~CThreadDispatcher() {
  DiscardPending();
  delete m_Queue;
}

CThreadDispatcher* CThreadDispatcher::GetDispatcherForThread(ThreadID id) {
  if (id != 0) return nullptr;
  static CThreadDispatcher uiThread;
  return &uiThread;
}

DWORD CThreadDispatcher::GetNextID() {
  DWORD id = m_Queue->nextId.fetch_add(1);
  // 0 is no call id; after a wrap the next one is taken.
  if (id == 0) id = m_Queue->nextId.fetch_add(1);
  return id;
}

DWORD CThreadDispatcher::Post(DWORD callId, DispatcherCall* call) {
  if (!call) return callId;
  {
    std::lock_guard<std::mutex> guard(m_Queue->lock);
    m_Queue->calls.push_back({callId, call});
  }
  m_Queue->newWork.notify_all();
  return callId;
}

DWORD CThreadDispatcher::RunUntilIdle() {
  DWORD ran = 0;
  std::unique_lock<std::mutex> guard(m_Queue->lock);
  while (!m_Queue->calls.empty()) {
    m_Queue->RunFirst(guard);
    ++ran;
  }
  return ran;
}

bool CThreadDispatcher::RunUntilStopped(DWORD timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> guard(m_Queue->lock);
  ++m_Queue->stoppableRuns;
  const bool outerStop = m_Queue->stopRequested;
  m_Queue->stopRequested = false;
  bool stopped = false;
  for (;;) {
    if (m_Queue->stopRequested) {
      stopped = true;
      break;
    }
    if (!m_Queue->calls.empty()) {
      m_Queue->RunFirst(guard);
      continue;
    }
    if (m_Queue->newWork.wait_until(guard, deadline) == std::cv_status::timeout && m_Queue->calls.empty() &&
        !m_Queue->stopRequested)
      break;
  }
  --m_Queue->stoppableRuns;
  m_Queue->stopRequested = outerStop;
  return stopped;
}

void CThreadDispatcher::RunFor(DWORD ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> guard(m_Queue->lock);
  for (;;) {
    if (!m_Queue->calls.empty()) {
      m_Queue->RunFirst(guard);
      if (Clock::now() >= deadline) return;
      continue;
    }
    if (m_Queue->newWork.wait_until(guard, deadline) == std::cv_status::timeout && m_Queue->calls.empty()) return;
  }
}

void CThreadDispatcher::StopLoop() {
  {
    std::lock_guard<std::mutex> guard(m_Queue->lock);
    if (m_Queue->stoppableRuns == 0) return;
    m_Queue->stopRequested = true;
  }
  m_Queue->newWork.notify_all();
}

DWORD CThreadDispatcher::PendingCount() {
  std::lock_guard<std::mutex> guard(m_Queue->lock);
  return static_cast<DWORD>(m_Queue->calls.size());
}

DWORD CThreadDispatcher::DiscardPending() {
  std::deque<Queue::Entry> discarded;
  {
    std::lock_guard<std::mutex> guard(m_Queue->lock);
    discarded.swap(m_Queue->calls);
  }
  for (const Queue::Entry& entry : discarded) entry.call->Dispose();
  return static_cast<DWORD>(discarded.size());
}

}  // namespace dravik
