// Unnamed events: manual-reset (signalled until ResetEvent) and auto-reset (one
// waiter released per SetEvent). WaitForSingleObject waits on them.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

// Named events are not supported: a name gives null with ERROR_NOT_SUPPORTED.
HANDLE CreateEventW(LPVOID security, BOOL manualReset, BOOL initialState, LPCWSTR name);
// Signals the event. Every thread waiting on a manual-reset event at that moment is
// released, even when ResetEvent follows at once.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

#pragma GCC visibility pop
