// A fresh root with the debug output captured, the executable named
// "\Windows\viewer.exe" with version 2.3.4.5, and registry helpers; each test sets
// the logger up itself (StartLogger) after arranging its settings.
#pragma once

#include <string>

#include "DebLog/DebLog.h"
#include "DebLog/DebLogger.h"
#include "DebLog/DebLoggerInstance.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "platform/wide.h"
#include "support/logged_test.h"
#include "support/system_time.h"

class DebLogTest : public LoggerRootTest {
 protected:
  void SetUp() override {
    LoggerRootTest::SetUp();
    platform::SetDebugOutputToStderr(false);
    platform::testing::SetModuleFileName(u"\\Windows\\viewer.exe");
    const platform::testing::FileVersion version{2, 3, 4, 5};
    platform::testing::SetModuleVersion(&version);
  }

  void TearDown() override {
    platform::testing::ResetModule();
    platform::testing::UseRealClock();
    platform::SetDebugOutputToStderr(true);
    LoggerRootTest::TearDown();
  }

  static void SetDword(LPCWSTR path, LPCWSTR name, DWORD value) {
    ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, path, name, value), S_OK);
  }

  // The DWORD value, or -1 when the key or the value is missing.
  static long long Dword(LPCWSTR path, LPCWSTR name) {
    DWORD value = 0;
    return RegistryGetDWORD(HKEY_LOCAL_MACHINE, path, name, &value) == S_OK ? static_cast<long long>(value) : -1;
  }

  static bool KeyExists(LPCWSTR path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // A local time of day on the fixture's date.
  static SYSTEMTIME LocalTime(WORD hour, WORD minute, WORD second, WORD milliseconds = 0) {
    return MakeSystemTime(2009, 10, 7, hour, minute, second, milliseconds);
  }

  // The UTF-16 text of a device file after its byte-order mark, and whether it had one.
  static std::u16string TextOf(std::u16string_view devicePath, bool* hasByteOrderMark = nullptr) {
    const std::string bytes = ReadDeviceFile(devicePath);
    const bool mark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if (hasByteOrderMark) *hasByteOrderMark = mark;
    std::u16string text;
    for (std::size_t i = mark ? 2 : 0; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
  }

  static std::u16string ThreadIdText() { return platform::Utf8ToUtf16(std::to_string(GetCurrentThreadId())); }
};
