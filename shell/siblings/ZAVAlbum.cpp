// "\windows\ZAVAlbum.exe", the album application as the service sees it: owns a
// window of class "ZAVAlbumClass" and ends when WM_CLOSE or WM_QUIT reaches it, when
// its root is removed, or with the program that started it. Its arguments
// ("-mode:gizmo -show:mini") are accepted and not used.
#include <cstdio>

#include "SiblingWindow.h"

int main() {
  pid_t starter = 0;
  if (!siblings::FollowStarter(&starter)) return 0;
  HWND window = CreateMessageWindow(u"ZAVAlbumClass", u"ZAV Album");
  if (!window) {
    std::fprintf(stderr, "ZAVAlbum: no window\n");
    return 1;
  }
  MSG message{};
  while (siblings::NextWindowMessage(window, starter, &message)) {
    if (message.message == WM_CLOSE || message.message == WM_QUIT) {
      DestroyWindow(window);
      break;
    }
  }
  return 0;
}
