// "\windows\ZAVAlbum.exe", the album application as the service sees it: owns a
// window of class "ZAVAlbumClass" and ends when WM_CLOSE or WM_QUIT reaches it, or
// when its root is removed. Its
// arguments ("-mode:gizmo -show:mini") are accepted and not used.
#include <cstdio>

#include "platform/windows.h"

namespace {
// How often the program looks whether its window still stands in the root's table.
constexpr DWORD kLivenessCheckMs = 1000;
}  // namespace

int main() {
  HWND window = CreateMessageWindow(u"ZAVAlbumClass", u"ZAV Album");
  if (!window) {
    std::fprintf(stderr, "ZAVAlbum: no window\n");
    return 1;
  }
  MSG message{};
  for (;;) {
    if (!WaitWindowMessage(window, &message, kLivenessCheckMs)) {
      // A root that has gone (a test's root removed) takes the window with it.
      if (!IsWindow(window)) return 0;
      continue;
    }
    if (message.message == WM_CLOSE || message.message == WM_QUIT) break;
  }
  DestroyWindow(window);
  return 0;
}
