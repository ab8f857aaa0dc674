// The message loop of a sibling program's window, and the sibling's tie to the
// program that started it.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/windows.h"

namespace siblings {

// How often a sibling looks whether its window still stands in the root's table and
// its starter still runs.
inline constexpr DWORD kLivenessCheckMs = 1000;

// A sibling lives and dies with the program it serves, as on the phone: the kernel
// ends it (SIGTERM) when its starter ends, also by a kill. Gives the starter's process
// id; false when the starter ended before the tie was made.
inline bool FollowStarter(pid_t* starter) {
  *starter = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  return getppid() == *starter;
}

// Waits for the next message of `window`; false once the window no longer stands (a
// root that has gone, a test's root removed, takes the window with it) or the
// starter has ended.
inline bool NextWindowMessage(HWND window, pid_t starter, MSG* message) {
  while (!WaitWindowMessage(window, message, kLivenessCheckMs)) {
    if (!IsWindow(window) || getppid() != starter) return false;
  }
  return true;
}

}  // namespace siblings
