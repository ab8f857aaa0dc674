// "\windows\ZAVAlbum.exe", the album application as the service sees it: owns a
// window of class "ZAVAlbumClass" and ends when WM_CLOSE or WM_QUIT reaches it. Its
// arguments ("-mode:gizmo -show:mini") are accepted and not used.
#include <cstdio>

#include "platform/windows.h"

int main() {
  HWND window = CreateMessageWindow(u"ZAVAlbumClass", u"ZAV Album");
  if (!window) {
    std::fprintf(stderr, "ZAVAlbum: no window\n");
    return 1;
  }
  MSG message{};
  for (;;) {
    if (!WaitWindowMessage(window, &message, INFINITE)) continue;
    if (message.message == WM_CLOSE || message.message == WM_QUIT) break;
  }
  DestroyWindow(window);
  return 0;
}
