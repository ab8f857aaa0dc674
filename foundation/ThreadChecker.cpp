#include "foundation/ThreadChecker.h"

#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/threads.h"

bool ThreadChecker::CalledOnValidThread() const {
  const DWORD caller = GetCurrentThreadId();
  DWORD bound = 0;
  // Unbound: the first caller binds it; a caller that loses the race sees the winner.
  if (m_ThreadId.compare_exchange_strong(bound, caller, std::memory_order_acq_rel)) return true;
  return bound == caller;
}

void ThreadChecker::DetachFromThread() { m_ThreadId.store(0, std::memory_order_release); }

void ThreadChecker::CheckCalledOnValidThread(const char* file, int line) const {
  if (CalledOnValidThread()) return;
  // The source file's name is ASCII; the debug output takes wide text.
  WCHAR name[260];
  std::size_t i = 0;
  for (; file[i] != 0 && i + 1 < sizeof name / sizeof name[0]; ++i) name[i] = static_cast<WCHAR>(file[i]);
  name[i] = 0;
  NKDbgPrintfW(u"Thread check failed at %s:%d: called on thread %x, the object lives on thread %x\n", name, line,
               GetCurrentThreadId(), m_ThreadId.load(std::memory_order_acquire));
  std::abort();
}
