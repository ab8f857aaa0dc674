// A second process for the platform tests, started on the test's root (VISTOREL_ROOT):
//   platform_peer setdword <subkey> <value> <n> <first>  writes first, first+1, ... n times
//                                                         under HKEY_LOCAL_MACHINE
//   platform_peer window <class> <file>                   owns a window and appends each
//                                                         message to <file> until WM_CLOSE
//   platform_peer args <file>                             writes its arguments to <file>,
//                                                         one a line (the whole file at once)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry.h"
#include "platform/wide.h"
#include "platform/windows.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "setdword") == 0 && argc == 6) {
    const std::u16string subKey = platform::Utf8ToUtf16(argv[2]);
    const std::u16string value = platform::Utf8ToUtf16(argv[3]);
    const long count = std::strtol(argv[4], nullptr, 10);
    const unsigned long first = std::strtoul(argv[5], nullptr, 10);
    for (long i = 0; i < count; ++i)
      if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, subKey.c_str(), value.c_str(), static_cast<DWORD>(first + i)) != S_OK)
        return 2;
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "window") == 0) {
    HWND window = CreateMessageWindow(platform::Utf8ToUtf16(argv[2]).c_str(), nullptr);
    if (!window) return 2;
    MSG message{};
    for (;;) {
      if (!WaitWindowMessage(window, &message, INFINITE)) continue;
      if (message.message == WM_CLOSE) break;
      FILE* file = std::fopen(argv[3], "a");
      if (!file) return 3;
      std::fprintf(file, "%u %ju %jd\n", message.message, static_cast<std::uintmax_t>(message.wParam),
                   static_cast<std::intmax_t>(message.lParam));
      std::fclose(file);
    }
    DestroyWindow(window);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
    const std::string temporary = std::string(argv[2]) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return 3;
    for (int i = 3; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return std::rename(temporary.c_str(), argv[2]) == 0 ? 0 : 4;
  }
  return 1;
}
