// Fixtures for the tests of the service's code that check the log lines a behaviour
// is defined by: a fresh root with the debug output captured and the debug logger
// set up on it. Header-only, for test programs that link the service's code.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "DebLog/DebLogger.h"
#include "DebLog/DebLoggerInstance.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "support/debug_capture.h"
#include "support/generous_wait.h"
#include "support/temp_root.h"

// A fresh root with the debug output captured; the logger is set up by the test and
// torn down after it.
class LoggerRootTest : public TempRootTest {
 protected:
  void TearDown() override {
    DebLoggerInstance::Stop();
    TempRootTest::TearDown();
  }

  // Sets the logger up as the library's load does, on a registry that holds its
  // settings key "SOFTWARE\ZAV\". Returns what g_pDebLogger now holds.
  DebLogger* StartLogger() {
    CreateKey(u"SOFTWARE\\ZAV");
    return DebLoggerInstance::Restart();
  }

  static void CreateKey(LPCWSTR path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  std::size_t Count(std::u16string_view piece) const { return capture_.LinesContaining(piece).size(); }

  // Waits until more than `seen` lines contain `piece`.
  bool WaitForLine(std::u16string_view piece, std::size_t seen = 0) const {
    return EventuallyTrue([&] { return Count(piece) > seen; });
  }

  DebugOutputCapture capture_;
};

// The same with the logger set up before each test.
class LoggedTest : public LoggerRootTest {
 protected:
  void SetUp() override {
    LoggerRootTest::SetUp();
    ASSERT_NE(StartLogger(), nullptr);
  }
};
