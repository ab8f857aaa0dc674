// ThreadChecker: whether an object that lives on one thread (the UI thread's objects:
// the decode scheduler's public side, the album facade) is used on that thread.
//
// A checker binds to the first thread that asks. DetachFromThread unbinds it, for an
// object made on one thread and handed to the thread it is to live on: the next
// thread to ask binds it anew.
//
// Use the macros, which check in debug builds (NDEBUG not defined) and compile to
// nothing otherwise:
//
//   class Album {
//    public:
//     void Show() {
//       DCHECK_CALLED_ON_VALID_THREAD(m_ThreadChecker);
//       ...
//     }
//    private:
//     THREAD_CHECKER(m_ThreadChecker);
//   };
//
// A call on another thread writes the place of the check and both thread ids to the
// kernel debug output and aborts.
#pragma once

#include <atomic>

#include "platform/types.h"

class ThreadChecker {
 public:
  ThreadChecker() = default;
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // True on the bound thread; an unbound checker binds to the caller and says true.
  bool CalledOnValidThread() const;
  // The next thread that asks binds the checker.
  void DetachFromThread();
  // Aborts with a line naming `file` and `line` when not called on the bound thread.
  void CheckCalledOnValidThread(const char* file, int line) const;

 private:
  mutable std::atomic<DWORD> m_ThreadId{0};  // 0 while unbound
};

#if !defined(NDEBUG)
#define THREAD_CHECKER(name) ThreadChecker name
#define DCHECK_CALLED_ON_VALID_THREAD(name) (name).CheckCalledOnValidThread(__FILE__, __LINE__)
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()
#else
#define THREAD_CHECKER(name) static_assert(true, "")
#define DCHECK_CALLED_ON_VALID_THREAD(name) ((void)0)
#define DETACH_FROM_THREAD(name) ((void)0)
#endif
