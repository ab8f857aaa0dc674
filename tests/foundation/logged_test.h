// A fresh root with the logger set up on it and the debug output captured, for
// tests that check the log lines a behaviour is defined by.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "DebLog/DebLoggerInstance.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "support/debug_capture.h"
#include "support/temp_root.h"

// How long a test waits for something that is sure to come; never a time asserted.
inline constexpr DWORD kGenerousMs = 20000;

class LoggedTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    HKEY key = nullptr;  // the logger's settings key must exist for its set-up
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_NE(DebLoggerInstance::Restart(), nullptr);
  }

  void TearDown() override {
    DebLoggerInstance::Stop();
    TempRootTest::TearDown();
  }

  std::size_t Count(std::u16string_view piece) const { return capture_.LinesContaining(piece).size(); }

  // Waits until more than `seen` lines contain `piece`.
  bool WaitForLine(std::u16string_view piece, std::size_t seen = 0) const {
    for (DWORD waited = 0; waited < kGenerousMs; waited += 2) {
      if (Count(piece) > seen) return true;
      Sleep(2);
    }
    return false;
  }

  DebugOutputCapture capture_;
};
