#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kernel_object.h"
#include "platform/events.h"

namespace {

class EventObject : public platform::KernelObject {
 public:
  EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

  DWORD Wait(DWORD timeoutMs) override {
    std::unique_lock<std::mutex> lock(m_lock);
    // Read under the lock before blocking. If it is 4 here and a SetEvent and ResetEvent both pass
    // before this thread runs again, the flag is false but the counter is 5.
    const std::uint64_t generation = m_generation;
    // A manual-reset event also releases the waiters of a SetEvent that a ResetEvent
    // has already undone; an auto-reset event only hands out its signal.
    auto released = [&] { return m_signalled || (m_manualReset && m_generation != generation); };
    // INFINITE needs its own branch: taken as a number of milliseconds it would expire after about
    // 49.7 days.
    if (timeoutMs == INFINITE) {
      m_changed.wait(lock, released);
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), released)) {
      return WAIT_TIMEOUT;
    }
    // Still under the lock, so two waiters cannot both consume one signal.
    if (!m_manualReset) m_signalled = false;
    return WAIT_OBJECT_0;
  }

  void Set() {
    // The waiters are woken after the lock is let go: woken under it, each would find
    // the lock still held and have to be woken a second time, which on a busy machine
    // costs a second wait for a processor.
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_signalled = true;
      ++m_generation;
    }
    if (m_manualReset) {
      m_changed.notify_all();
    } else {
      m_changed.notify_one();
    }
  }

  void Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled = false;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  const bool m_manualReset;
  bool m_signalled;
  std::uint64_t m_generation = 0;
};

}  // namespace

HANDLE CreateEventW(LPVOID, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return platform::RegisterHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle) {
  auto event = platform::LookupHandleAs<EventObject>(handle);
  if (!event) return FALSE;
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto event = platform::LookupHandleAs<EventObject>(handle);
  if (!event) return FALSE;
  event->Reset();
  return TRUE;
}
