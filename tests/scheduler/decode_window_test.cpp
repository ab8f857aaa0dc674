#include "engine/DecodeWindow.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/IAlbumItemSource.h"
#include "engine/ImageProvider.h"
#include "foundation/CountedAllocation.h"
#include "host/fast_heap.h"
#include "platform/clock.h"

namespace {

struct WindowCase {
  DWORD current;
  DWORD size;
  DWORD count;
  LONG lo;
  LONG hi;
};

TEST(DecodeWindowTest, CentresOnTheCurrentItemShiftedAtTheStartCutAtTheEnd) {
  const WindowCase cases[] = {
      {0, 13, 20, 0, 12},    // shifted forward to keep 13 items
      {5, 13, 20, 0, 12},
      {10, 13, 20, 4, 16},
      {19, 13, 20, 13, 19},  // not shifted back: 7 items
      {3, 13, 5, 0, 4},      // fewer items than the window: the whole list
      {2, 5, 20, 0, 4},
      {9, 5, 20, 7, 11},
  };
  for (const WindowCase& c : cases) {
    const DecodeWindow window = DecodeWindow::Around(c.current, c.size, c.count);
    EXPECT_EQ(window.lo, c.lo) << c.current << " of " << c.count;
    EXPECT_EQ(window.hi, c.hi) << c.current << " of " << c.count;
  }
}

TEST(DecodeWindowTest, WindowSizeLeavesOutTheTwoSetAsideBuffersAndIsOdd) {
  const std::pair<DWORD, DWORD> cases[] = {{15, 13}, {14, 11}, {8, 5}, {7, 5}};
  for (const auto& [buffers, size] : cases) EXPECT_EQ(ImageProvider::WindowSizeFor(buffers), size) << buffers;
}

// Without a logger nothing but the pool allocates during Init, so the failing
// allocation lands on the record the test aims at.
class ShortPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { GetTickCount(); }  // the clock's one-time set-up is not the scheduler's
  void TearDown() override { host::testing::FailNthAllocation(0); }
};

class EmptySource : public IAlbumItemSource {
 public:
  DWORD GetCount() override { return 20; }
  bool GetItemPath(LONG, WCHAR*, MediaType*) override { return false; }
  bool GetItemCacheInfo(LONG, WCHAR*, DWORD*, DWORD*) override { return false; }
};

TEST_F(ShortPoolTest, SixBuffersShutTheSchedulerDownSevenKeepItServing) {
  // Allocations of the pool: chunk array, two chunks, record array, then the records.
  const std::pair<DWORD, DWORD> cases[] = {{6, 0}, {7, 20}, {14, 20}};
  for (const auto& [buffers, items] : cases) {
    EmptySource source;
    ImageProvider provider;
    const std::uint32_t usedBefore = UsedSize.load();
    host::testing::FailNthAllocation(4 + buffers + 1);
    provider.Init(&source, nullptr, nullptr, nullptr);
    host::testing::FailNthAllocation(0);
    provider.ResetItems();
    EXPECT_EQ(provider.ItemCount(), items) << buffers;
    EXPECT_EQ(provider.SensitiveBufferCount(), buffers >= 7 ? ImageProvider::WindowSizeFor(buffers) : 0u);
    BYTE* bmp = nullptr;
    DWORD size = 0;
    DWORD width = 0;
    DWORD height = 0;
    EXPECT_FALSE(provider.GetImageBitmap(0, &bmp, &size, &width, &height));
    provider.Deinit();
    EXPECT_EQ(UsedSize.load(), usedBefore) << buffers;
  }
}

}  // namespace
