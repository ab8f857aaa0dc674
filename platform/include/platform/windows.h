// Windows: a window table shared by the processes of one root. A program owns a
// window of a class and reads the messages that any process of the root posts to
// it; the others find it by class, read its class name and post to it. There is no
// drawing and no message dispatching: a window is a named mailbox.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window of the root whose class is `className` (compared case-insensitively) and,
// when `windowName` is given, whose name is exactly that; null when there is none.
// A null class matches any class. Of several, the one made last.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Queues the message for the window's owner and returns at once. FALSE with
// ERROR_INVALID_WINDOW_HANDLE when the window does not exist (or its owner has
// ended), ERROR_NOT_ENOUGH_QUOTA when its queue is full.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The root's foreground window: the last one made foreground that still exists;
// null when none.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);

// Copies the class name, cut to `maxCount` - 1 units, and a terminator; the number
// of units copied, or 0 with ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_PARAMETER.
int GetClassNameW(HWND window, LPWSTR className, int maxCount);

// Whether the window exists and its owner runs.
BOOL IsWindow(HWND window);
// The owner's process id goes to `*processId` when asked for; returns the process
// id too (this table has no threads of its own), 0 for a window that does not exist.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// Makes a window of `className` owned by the calling process; null, with the last
// error set, when it cannot be made. `windowName` may be null.
HWND CreateMessageWindow(LPCWSTR className, LPCWSTR windowName);
// Ends a window of this process; messages still queued are dropped.
BOOL DestroyWindow(HWND window);
// Takes the oldest message posted to a window of this process, waiting up to
// `timeoutMs` (INFINITE waits for good). FALSE when none came in time or the window
// is not this process's.
BOOL WaitWindowMessage(HWND window, MSG* message, DWORD timeoutMs);
#pragma GCC visibility pop
