/*
 * Tracks one thread's life behind a single mutex and condition variable. The thread itself calls
 * Bind, then WaitUntilResumed, and Finish at its end, while other threads wait for those steps,
 * set a priority or give the thread up. Waiters with different conditions share the one variable,
 * so a state change they may be blocked on is made under the lock and followed by notify_all, and
 * each waiter tests its own condition again.
 */
#include "thread_object.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace platform {
namespace {

// Nice values for the eight levels; level 3 (normal) is Linux's default 0.
constexpr int kNiceForLevel[8] = {-15, -10, -5, 0, 5, 10, 15, 19};

thread_local std::shared_ptr<ThreadObject> t_current;

}  // namespace

ThreadObject::ThreadObject(bool suspended) : m_suspended(suspended) {}

DWORD ThreadObject::Wait(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  auto finished = [this] { return m_finished; };
  // A timed wait of 0xFFFFFFFF ms would end after about 49.7 days, so INFINITE takes the untimed
  // wait.
  if (timeoutMs == INFINITE) {
    m_changed.wait(lock, finished);
    return WAIT_OBJECT_0;
  }
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished) ? WAIT_OBJECT_0
                                                                                  : WAIT_TIMEOUT;
}

void ThreadObject::Bind() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_tid = gettid();
  m_running = true;
  // A level set before the Linux id was known could only be recorded; it takes effect here.
  if (m_levelPending) ApplyNiceLocked();
  m_changed.notify_all();
}

DWORD ThreadObject::Id() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<DWORD>(m_tid);
}

void ThreadObject::WaitUntilBound() {
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait(lock, [this] { return m_tid != 0; });
}

DWORD ThreadObject::Resume() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_suspended) return 0;
  m_suspended = false;
  m_changed.notify_all();
  return 1;
}

void ThreadObject::WaitUntilResumed() {
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait(lock, [this] { return !m_suspended; });
}

void ThreadObject::Finish(DWORD exitCode) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_running = false;  // from here on the Linux id may be reused: never renice it again
  if (!m_finished) {
    m_finished = true;
    m_exitCode = exitCode;
  }
  m_changed.notify_all();
}

// Leaves m_running set, so the priority of the still running thread can be changed; a later Finish
// keeps the exit code stored here.
bool ThreadObject::GiveUp(DWORD exitCode) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_finished) return false;
  m_finished = true;
  m_exitCode = exitCode;
  m_changed.notify_all();
  return true;
}

DWORD ThreadObject::ExitCode() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_exitCode;
}

void ThreadObject::SetPriorityLevel(int level) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_level = level;
  m_levelPending = true;
  if (m_running) ApplyNiceLocked();
}

int ThreadObject::PriorityLevel() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_level;
}

// Needs m_lock held, a bound id and a level from 0 to 7, the index into the nice table: level 1
// gives -10.
void ThreadObject::ApplyNiceLocked() {
  // Refused without privileges when it would raise urgency; the level stays recorded.
  setpriority(PRIO_PROCESS, static_cast<id_t>(m_tid), kNiceForLevel[m_level]);
}

const std::shared_ptr<ThreadObject>& CurrentThreadObject() {
  if (!t_current) {
    t_current = std::make_shared<ThreadObject>(false);
    t_current->Bind();
  }
  return t_current;
}

void AdoptCurrentThreadObject(std::shared_ptr<ThreadObject> object) { t_current = std::move(object); }

}  // namespace platform
