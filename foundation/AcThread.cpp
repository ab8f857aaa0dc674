#include "foundation/AcThread.h"

#include <iterator>

#include "DebLog/DebLog.h"
#include "platform/com.h"
#include "platform/events.h"
#include "platform/handles.h"
#include "platform/threads.h"

namespace {

constexpr DWORD kStackReservation = 0x10000;

}  // namespace

AcThread::AcThread(LPCWSTR name, int priority, DWORD waitLimitMs)
    : m_Priority(priority), m_WaitLimitMs(waitLimitMs) {
  std::size_t length = 0;
  for (; name && name[length] && length < std::size(m_Name) - 1; ++length) m_Name[length] = name[length];
  m_Name[length] = 0;
  m_ResumeEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  m_PausedEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

AcThread::~AcThread() {
  DEBLOG(u"AcThread::~AcThread() : Thread = %s", m_Name);
  if (HANDLE thread = m_Thread.load()) {
    m_StopRequest = TRUE;
    Resume();
    DWORD result = WaitForSingleObject(thread, m_WaitLimitMs);
    if (result == WAIT_TIMEOUT) {
      DEBLOG(u"AcThread: Wait thread end time out and terminated by force");
      TerminateThread(thread, 3);
    } else if (result != WAIT_OBJECT_0) {
      DEBLOG(u"AcThread: Wait thread end failed");
    }
    CloseHandle(thread);
    m_Thread = nullptr;
  }
}

void AcThread::Start() {
  if (HANDLE old = m_Thread.load()) {
    DWORD code = 0;
    if (GetExitCodeThread(old, &code) && code == STILL_ACTIVE) return;
    CloseHandle(old);
    m_Thread = nullptr;
  }
  m_StopRequest = FALSE;
  m_PauseRequest = FALSE;
  // The previous worker set the paused event as it stopped; left set, it would let
  // a waiting Pause return while the new worker is inside a step.
  ResetEvent(m_PausedEvent.Get());

  // Created suspended, so that the handle, the id and the running state are in
  // place before the worker's first step: its own Pause and Stop find them, and a
  // Stop that comes at once stops it instead of finding it "stopped".
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, kStackReservation, ThreadEntry, this,
                               STACK_SIZE_PARAM_IS_A_RESERVATION | CREATE_SUSPENDED, &id);
  if (!thread) {
    DEBLOG(u"AcThread: Create thread error.(%s)", m_Name);
    return;
  }
  m_ThreadId = id;
  m_State = AcThreadRunning;
  m_Thread = thread;
  SetPriority(m_Priority);
  ResumeThread(thread);
  DEBLOG(u"AcThread: Thread id %x is running. (%s)", id, m_Name);
}

DWORD AcThread::Stop(BOOL) {
  HANDLE thread = m_Thread.load();
  if (!thread) return 0;
  if (m_State == AcThreadStopped) return 1;
  DEBLOG(u"AcThread::Stop(%d) : Thread = %s", 1, m_Name);
  m_StopRequest = TRUE;
  Resume();
  if (IsCallerTheWorker()) {
    DEBLOG(u"AcThread::Stop : Thread = %s", m_Name);
    return 1;
  }
  RaisePriorityToCaller(u"AcThread::Stop(%d) : Thread priority upgrade from %d to %d", 1);
  DWORD result = WaitForSingleObject(thread, m_WaitLimitMs);
  if (result == WAIT_TIMEOUT) {
    DEBLOG(u"AcThread: Pause thread end time out!");
  } else if (result != WAIT_OBJECT_0) {
    DEBLOG(u"AcThread: Wait thread end failed!");
  }
  DWORD code = 0;
  if (!GetExitCodeThread(thread, &code)) code = 0;
  // A worker that outlived the wait keeps its handle, so that the destructor can
  // still end it and no second worker starts beside it.
  if (code == STILL_ACTIVE) return code;
  CloseHandle(thread);
  m_Thread = nullptr;
  return code;
}

BOOL AcThread::Pause(BOOL wait) {
  if (!m_Thread.load()) return 0;
  const DWORD state = m_State;
  if (state == AcThreadStopped) {
    ResetEvent(m_ResumeEvent.Get());
    m_PauseRequest = kPauseAsked;
    return 1;
  }
  if (state == AcThreadPaused) {
    if (m_PauseRequest) return 1;
    DEBLOG(u"AcThread: pause before resumed");
  }
  DEBLOG(u"<<< AcThread::Pause(%d) : Thread = %s", wait, m_Name);
  ResetEvent(m_ResumeEvent.Get());
  const bool onWorker = IsCallerTheWorker();
  if (onWorker) {
    // Never over another thread's request: the run loop may withdraw the worker's own.
    BOOL none = FALSE;
    m_PauseRequest.compare_exchange_strong(none, kOwnPause);
  } else {
    m_PauseRequest = kPauseAsked;
  }
  if (wait && !onWorker) {
    RaisePriorityToCaller(u"AcThread::Pause(%d) : Thread priority upgrade from %d to %d", wait);
    DWORD result = WaitForSingleObject(m_PausedEvent.Get(), m_WaitLimitMs);
    SetPriority(m_Priority);
    if (result == WAIT_TIMEOUT) {
      DEBLOG(u"AcThread: Pause thread end time out!");
    } else if (result != WAIT_OBJECT_0) {
      DEBLOG(u"AcThread: Wait thread end failed!");
    }
  }
  DEBLOG(u">>> AcThread::Pause : Thread = %s", m_Name);
  return 1;
}

BOOL AcThread::Resume() {
  if (!m_Thread.load()) return 0;
  DEBLOG(u"AcThread::Resume() : Thread = %s", m_Name);
  ++m_ResumeCount;  // before the request is cleared, for a worker pausing itself just now
  m_PauseRequest = FALSE;
  SetEvent(m_ResumeEvent.Get());
  return 1;
}

BOOL AcThread::SetPriority(int priority) {
  HANDLE thread = m_Thread.load();
  if (!thread) return 0;
  DEBLOG(u"TP %s %d", m_Name, priority);
  return SetThreadPriority(thread, priority);
}

DWORD AcThread::ThreadEntry(LPVOID self) { return static_cast<AcThread*>(self)->_ThreadRunningFunction(); }

DWORD AcThread::_ThreadRunningFunction() {
  m_State = AcThreadRunning;
  DWORD exitCode = 1;
  const bool joinedCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (!joinedCom) DEBLOG(u"CoInitialize NG in athread");

  bool stopped = false;
  for (;;) {
    // A pause or stop request is looked at only between steps; a stop wins.
    if (!m_PauseRequest) {
      if (m_StopRequest) {
        stopped = true;
        break;
      }
      const DWORD resumesBeforeStep = m_ResumeCount;
      if (!Step()) break;
      // A step that found nothing to do and paused itself may have read its work just
      // before a Resume that brought more; its own pause request gives way to that
      // Resume, which would otherwise be undone by the request and lost. A request
      // from another thread stays.
      if (m_ResumeCount != resumesBeforeStep) {
        BOOL own = kOwnPause;
        m_PauseRequest.compare_exchange_strong(own, FALSE);
      }
    }
    if (m_StopRequest) {
      stopped = true;
      break;
    }
    if (m_PauseRequest) {
      DEBLOG(u"AcThread::_ThreadRunningFunction(paused) : Thread = %s", m_Name);
      m_State = AcThreadPaused;
      SetEvent(m_PausedEvent.Get());
      m_PauseRequest = FALSE;
      WaitForSingleObject(m_ResumeEvent.Get(), INFINITE);
      ResetEvent(m_PausedEvent.Get());
      m_State = AcThreadRunning;
      DEBLOG(u"AcThread::_ThreadRunningFunction(resumed) : Thread = %s", m_Name);
    }
    m_State = AcThreadRunning;
  }

  if (stopped) {
    DEBLOG(u"AcThread::_ThreadRunningFunction(stopped) : Thread = %s", m_Name);
    m_State = AcThreadStopped;
    exitCode = 2;
    SetEvent(m_PausedEvent.Get());  // a waiting Pause returns
  }
  if (joinedCom) CoUninitialize();
  m_State = AcThreadStopped;
  m_ThreadId = 0;
  DEBLOG(u"AcThread::_ThreadRunningFunction(exit) : Thread = %s", m_Name);
  // Returned, not ExitThread: ending the thread by unwinding would take the stack
  // through this library's own copy of the C++ runtime with the system's unwinder.
  return exitCode;
}

bool AcThread::IsCallerTheWorker() const { return GetCurrentThreadId() == m_ThreadId; }

void AcThread::RaisePriorityToCaller(const WCHAR* logFormat, DWORD number) {
  const int callerPriority = GetThreadPriority(GetCurrentThread());
  if (callerPriority < m_Priority) {
    SetPriority(callerPriority);
    DEBLOG(logFormat, number, m_Priority, callerPriority);
  }
}
