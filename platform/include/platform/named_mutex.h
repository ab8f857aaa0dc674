// Mutexes, named or not. A named mutex is shared by every process that opens the
// same name on the same root; within one process two threads exclude each other
// like two processes. Ownership is per thread and recursive. When the owning thread
// or process ends without releasing it, the next wait returns WAIT_ABANDONED and
// owns the mutex. WaitForSingleObject (handles.h) acquires it.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/handles.h"

// Creates the mutex `name` or opens it when it exists (the last error is then
// ERROR_ALREADY_EXISTS and `initialOwner` is ignored). Security attributes are not
// supported and must be null. A null name makes a mutex private to this process
// and the children it forks. Returns null on failure.
HANDLE CreateMutexW(LPVOID securityAttributes, BOOL initialOwner, LPCWSTR name);

// Releases one level of the calling thread's ownership; FALSE with ERROR_NOT_OWNER
// when the thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

#pragma GCC visibility pop
