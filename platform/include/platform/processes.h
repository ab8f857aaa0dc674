// Processes: starting the program that a device path names below the root. The
// program is started directly (posix_spawn), never through a shell, with the
// arguments split from the command text as Windows splits a command line; the call
// does not wait for it. A started program that ends is reaped by the platform.
// Arguments are split from the command text as Windows splits a command line:
// blanks and tabs separate; double quotes group; 2n backslashes before a quote give
// n and the quote groups, 2n+1 give n and a literal quote; other backslashes are
// literal; "" inside a group gives a quote. The program's first argument is its
// Linux path, and its environment the caller's with VISTOREL_ROOT set to the root.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/registry.h"
#include "platform/types.h"


constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;

struct SECURITY_ATTRIBUTES;
struct STARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// The shell's execute-information record, fields in the phone's order. On the phone
// (32-bit pointers) it is 60 bytes; here pointers and handles have 64 bits and the
// record is 112 bytes. cbSize must be sizeof(SHELLEXECUTEINFO).
struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HANDLE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
static_assert(sizeof(SHELLEXECUTEINFO) == 112);

// Starts the program `lpFile` (a device path resolved below the root,
// case-insensitively) with the arguments of `lpParameters`. The verb, the folder,
// the owner window and nShow are accepted and not used; no process handle is given
// back. FALSE with the last error set: ERROR_INVALID_PARAMETER for a record of
// another size or without a file, ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for
// no such program, ERROR_ACCESS_DENIED for a file that cannot be run.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// Starts the program `applicationName` (a device path, as above) with the arguments
// of `commandLine` (the arguments only, as on the phone; null for none). Attributes,
// inheritance, flags, environment, folder and start-up information are accepted and
// not used. With `processInformation` its process id is given; the handles are null.
// FALSE with the last error set as for ShellExecuteEx (a null or empty application
// is ERROR_INVALID_PARAMETER).
BOOL CreateProcessW(LPCWSTR applicationName, LPCWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);
#pragma GCC visibility pop
