// IsPanelHVGA: the 320 by 480 panel in either orientation, asked once per process.
// Each case runs in a fresh process, since the answer is kept for the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "foundation/PanelQuery.h"
#include "platform/system_metrics.h"

namespace {

struct PanelCase {
  int width;
  int height;
  const char* expected;
};

[[noreturn]] void ReportPanel(int width, int height) {
  platform::SetScreenSize(width, height);
  std::fprintf(stderr, "hvga %d\n", IsPanelHVGA() ? 1 : 0);
  std::exit(0);
}

TEST(PanelQueryTest, OnlyA320By480PanelIsHVGA) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const PanelCase cases[] = {
      {320, 480, "hvga 1"}, {480, 320, "hvga 1"}, {480, 640, "hvga 0"},
      {240, 320, "hvga 0"}, {480, 800, "hvga 0"}, {320, 320, "hvga 0"},
  };
  for (const PanelCase& c : cases) {
    EXPECT_EXIT(ReportPanel(c.width, c.height), ::testing::ExitedWithCode(0), c.expected)
        << c.width << " x " << c.height;
  }
}

// Two threads ask first together; then the metrics change and a third asks.
[[noreturn]] void ReportAnswersAcrossAChange() {
  platform::SetScreenSize(320, 480);
  bool first = false;
  bool second = false;
  std::thread a([&] { first = IsPanelHVGA(); });
  std::thread b([&] { second = IsPanelHVGA(); });
  a.join();
  b.join();
  platform::SetScreenSize(480, 640);
  std::fprintf(stderr, "answers %d %d %d\n", first, second, IsPanelHVGA());
  std::exit(0);
}

TEST(PanelQueryTest, TheFirstAnswerStaysForTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReportAnswersAcrossAChange(), ::testing::ExitedWithCode(0), "answers 1 1 1");
}

}  // namespace
