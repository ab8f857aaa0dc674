// Handles of kernel objects and the calling thread's last error code.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

BOOL CloseHandle(HANDLE handle);
// Waits for a thread, event or mutex; a mutex is owned on WAIT_OBJECT_0 and WAIT_ABANDONED.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

DWORD GetLastError();
void SetLastError(DWORD error);

// Maps an errno value to the Win32 error code that the same failure gives on the device.
DWORD Win32ErrorFromErrno(int error);

#pragma GCC visibility pop
