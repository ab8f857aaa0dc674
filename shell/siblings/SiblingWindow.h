// The message loop of a sibling program's window.
#pragma once

#include "platform/windows.h"

namespace siblings {

// How often a sibling looks whether its window still stands in the root's table.
inline constexpr DWORD kLivenessCheckMs = 1000;

// Waits for the next message of `window`; false once the window no longer stands: a
// root that has gone (a test's root removed) takes the window with it.
inline bool NextWindowMessage(HWND window, MSG* message) {
  while (!WaitWindowMessage(window, message, kLivenessCheckMs)) {
    if (!IsWindow(window)) return false;
  }
  return true;
}

}  // namespace siblings
