/*
 * Answers screen size queries from one process-wide pair of numbers. The first use reads the pair
 * from the environment or falls back to the defaults, and SetScreenSize replaces it afterwards.
 */
#include "platform/system_metrics.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/debug_output.h"

namespace {

constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 800;
// Far beyond any panel; keeps a mistyped setting from giving absurd sizes.
constexpr int kLargestSide = 16384;

struct ScreenSize {
  std::atomic<int> width;
  std::atomic<int> height;
};

bool ParseSide(std::string_view text, int* side) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *side);
  // Requiring the parse to reach the end rejects trailing characters, so "480px" fails, and a
  // number too large for int fails through the error code.
  return result.ec == std::errc() && result.ptr == end && *side > 0 && *side <= kLargestSide;
}

// "WxH" from VISTOREL_SCREEN; the default when it is missing or malformed.
void ReadSetting(int* width, int* height) {
  *width = kDefaultWidth;
  *height = kDefaultHeight;
  const char* setting = std::getenv("VISTOREL_SCREEN");
  if (!setting) return;
  std::string_view text(setting);
  std::size_t cross = text.find_first_of("xX");
  int w = 0;
  int h = 0;
  // Both sides go into locals first, so a half-valid setting such as "720x" leaves both defaults
  // in place. "10x20x30" is split at the first x and fails on "20x30".
  if (cross != std::string_view::npos && ParseSide(text.substr(0, cross), &w) &&
      ParseSide(text.substr(cross + 1), &h)) {
    *width = w;
    *height = h;
    return;
  }
  NKDbgPrintfW(u"VISTOREL_SCREEN: expected WIDTHxHEIGHT, keeping %dx%d\n", kDefaultWidth, kDefaultHeight);
}

ScreenSize& Screen() {
  static ScreenSize* screen = [] {
    int width = 0;
    int height = 0;
    ReadSetting(&width, &height);
    return new ScreenSize{{width}, {height}};  // outlives every static destructor
  }();
  return *screen;
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return Screen().width.load();
    case SM_CYSCREEN: return Screen().height.load();
    // An index other than the two screen sides yields 0.
    default: return 0;
  }
}

namespace platform {

void SetScreenSize(int width, int height) {
  Screen().width.store(width);
  Screen().height.store(height);
}

}  // namespace platform
