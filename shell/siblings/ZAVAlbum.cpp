// "\windows\ZAVAlbum.exe", the album application as the service sees it: owns a
// window of class "ZAVAlbumClass" and ends when WM_CLOSE or WM_QUIT reaches it, or
// when its root is removed. Its arguments ("-mode:gizmo -show:mini") are accepted
// and not used.
#include <cstdio>

#include "SiblingWindow.h"

int main() {
  HWND window = CreateMessageWindow(u"ZAVAlbumClass", u"ZAV Album");
  if (!window) {
    std::fprintf(stderr, "ZAVAlbum: no window\n");
    return 1;
  }
  MSG message{};
  while (siblings::NextWindowMessage(window, &message)) {
    if (message.message == WM_CLOSE || message.message == WM_QUIT) {
      DestroyWindow(window);
      break;
    }
  }
  return 0;
}
