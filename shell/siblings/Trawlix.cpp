// "\windows\Trawlix.exe", the media scanner: owns a window of class "Trawlix",
// scans the photo folder named by the "scan_folder" setting, writes the media list
// and announces it through "tx_update" when the list changed (see WriteMediaList). It scans again when WM_USER+101 reaches its
// window and ends on WM_USER+102 or WM_CLOSE, when its root is removed, or with the
// program that started it. Works on the root that VISTOREL_ROOT names (the platform
// sets it for the programs it starts).
#include <cstdio>

#include "MediaScan.h"
#include "SiblingWindow.h"
#include "platform/debug_output.h"
#include "platform/windows.h"

namespace {

constexpr UINT kRescanMessage = WM_USER + 101;
constexpr UINT kCloseMessage = WM_USER + 102;

void ScanAndWrite() {
  const std::u16string folder = siblings::ScanFolderSetting();
  const std::vector<std::u16string> items = siblings::ScanMediaFiles(folder);
  const siblings::ListWrite written = siblings::WriteMediaList(items);
  if (written == siblings::ListWrite::kFailed)
    std::fprintf(stderr, "Trawlix: the media list could not be written\n");
  else
    NKDbgPrintfW(u"Trawlix: %zu items from %s%s\r\n", items.size(), folder.c_str(),
                 written == siblings::ListWrite::kUnchanged ? u", the list as it stood" : u"");
}

}  // namespace

int main() {
  pid_t starter = 0;
  if (!siblings::FollowStarter(&starter)) return 0;
  HWND window = CreateMessageWindow(u"Trawlix", u"Trawlix");
  if (!window) {
    std::fprintf(stderr, "Trawlix: no window\n");
    return 1;
  }
  ScanAndWrite();
  MSG message{};
  while (siblings::NextWindowMessage(window, starter, &message)) {
    if (message.message == kCloseMessage || message.message == WM_CLOSE) {
      DestroyWindow(window);
      break;
    }
    if (message.message == kRescanMessage) ScanAndWrite();
  }
  return 0;
}
