// The screen size: the VISTOREL_SCREEN setting, its default and the override.
// Each case runs in a fresh process, since the setting is read once per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/system_metrics.h"

namespace {

struct SettingCase {
  const char* setting;  // null: not set
  const char* expected;
};

// Prints what GetSystemMetrics reports under `setting` and ends the process.
[[noreturn]] void ReportScreenUnder(const char* setting) {
  platform::SetDebugOutputToStderr(true);  // a malformed setting is reported there
  if (setting) {
    setenv("VISTOREL_SCREEN", setting, 1);
  } else {
    unsetenv("VISTOREL_SCREEN");
  }
  std::fprintf(stderr, "screen %dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  std::exit(0);
}

TEST(SystemMetricsTest, ScreenSizeComesFromTheSettingOrTheDefault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SettingCase cases[] = {
      {nullptr, "screen 480x800"},
      {"320x480", "screen 320x480"},
      {"800X480", "screen 800x480"},
      {"wide", "expected WIDTHxHEIGHT.*screen 480x800"},
      {"0x480", "expected WIDTHxHEIGHT.*screen 480x800"},
      {"320x480x2", "expected WIDTHxHEIGHT.*screen 480x800"},
  };
  for (const SettingCase& c : cases) {
    EXPECT_EXIT(ReportScreenUnder(c.setting), ::testing::ExitedWithCode(0), c.expected)
        << (c.setting ? c.setting : "(unset)");
  }
}

TEST(SystemMetricsTest, SetScreenSizeOverridesTheSetting) {
  setenv("VISTOREL_SCREEN", "320x480", 1);
  platform::SetScreenSize(640, 360);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 360);
  EXPECT_EQ(GetSystemMetrics(42), 0);
}

}  // namespace
