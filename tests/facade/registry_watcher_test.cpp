// The registry watcher: every watch reports to its listener, whatever key it was
// given; CloseAll ends them all, in order, and no report comes after it; a handle that
// cannot be kept is not left running.
#include <atomic>
#include <vector>

#include "host/fast_heap.h"
#include "platform/registry.h"
#include "service/RegistryChangeListener.h"
#include "service/RegistryWatcher.h"
#include "support/logged_test.h"

namespace {

class CountingListener : public RegistryChangeListener {
 public:
  void OnRegistryChanged(HREGNOTIFY, const BYTE* data, DWORD size) override {
    if (data && size == sizeof(DWORD)) last = *reinterpret_cast<const DWORD*>(data);
    calls++;
  }
  bool WaitForCalls(int count) {
    return EventuallyTrue([&] { return calls >= count; });
  }
  std::atomic<int> calls{0};
  std::atomic<DWORD> last{0};
};

constexpr LPCWSTR kKey = u"\\Software\\ZAV\\ZAVAlbum";

using RegistryWatcherTest = TempRootTest;

TEST_F(RegistryWatcherTest, WatchesTheAlbumKeyWhateverKeyItIsGiven) {
  CountingListener listener;
  RegistryWatcher watcher;
  HREGNOTIFY handle = watcher.Watch(HKEY_CURRENT_USER, u"\\Elsewhere", u"tx_update", &listener);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(RegistrySetDWORD(HKEY_CURRENT_USER, u"\\Elsewhere", u"tx_update", 1), S_OK);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tx_update", 7), S_OK);
  ASSERT_TRUE(listener.WaitForCalls(1));
  EXPECT_EQ(listener.last, 7u);
  watcher.CloseAll();
  EXPECT_EQ(listener.calls, 1);
}

TEST_F(RegistryWatcherTest, TwoWatchesOfOneValueGiveTwoNodesAndCloseAllEndsBoth) {
  CountingListener listener;
  RegistryWatcher watcher;
  HREGNOTIFY first = watcher.Watch(HKEY_LOCAL_MACHINE, kKey, u"tickcount", &listener);
  HREGNOTIFY second = watcher.Watch(HKEY_LOCAL_MACHINE, kKey, u"tickcount", &listener);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ASSERT_EQ(watcher.Handles().count, 2u);
  EXPECT_EQ(watcher.Handles().head->handle, first);
  EXPECT_EQ(watcher.Handles().tail->handle, second);

  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 1), S_OK);
  ASSERT_TRUE(listener.WaitForCalls(2));
  watcher.CloseAll();
  EXPECT_EQ(watcher.Handles().count, 0u);
  EXPECT_EQ(watcher.Handles().head, nullptr);
  EXPECT_EQ(watcher.Handles().tail, nullptr);
  // Both notifications are gone: closing either again is refused.
  EXPECT_EQ(RegistryCloseNotification(first), E_INVALIDARG);
  EXPECT_EQ(RegistryCloseNotification(second), E_INVALIDARG);
  const int seen = listener.calls;

  // A watch opened later sees the next write, the closed ones do not.
  CountingListener marker;
  RegistryWatcher markerWatcher;
  ASSERT_NE(markerWatcher.Watch(HKEY_LOCAL_MACHINE, kKey, u"tickcount", &marker), nullptr);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 2), S_OK);
  ASSERT_TRUE(marker.WaitForCalls(1));
  EXPECT_EQ(listener.calls, seen);
  // A second CloseAll, and the destructor after it, find nothing to end.
  watcher.CloseAll();
}

TEST_F(RegistryWatcherTest, DestroyingTheWatcherEndsItsWatches) {
  CountingListener listener;
  HREGNOTIFY handle = nullptr;
  {
    RegistryWatcher watcher;
    handle = watcher.Watch(HKEY_LOCAL_MACHINE, kKey, u"tickcount", &listener);
    ASSERT_NE(handle, nullptr);
  }
  EXPECT_EQ(RegistryCloseNotification(handle), E_INVALIDARG);
}

TEST_F(RegistryWatcherTest, AWatchRefusedForWantOfMemoryLeavesNoNotificationRunning) {
  CountingListener listener;
  RegistryWatcher watcher;
  // Each allocation of a watch in turn fails, the list's node among them.
  DWORD refused = 0;
  for (unsigned n = 1; n <= 40; ++n) {
    const DWORD before = watcher.Handles().count;
    host::testing::FailNthAllocation(n);
    HREGNOTIFY handle = watcher.Watch(HKEY_LOCAL_MACHINE, kKey, u"tickcount", &listener);
    host::testing::FailNthAllocation(0);
    if (!handle) {
      ++refused;
      EXPECT_EQ(watcher.Handles().count, before);
    } else {
      EXPECT_EQ(watcher.Handles().count, before + 1);
    }
  }
  EXPECT_GT(refused, 0u);
  watcher.CloseAll();

  // After CloseAll nothing reports to the listener any more, refused watches included.
  CountingListener marker;
  RegistryWatcher markerWatcher;
  ASSERT_NE(markerWatcher.Watch(HKEY_LOCAL_MACHINE, kKey, u"tickcount", &marker), nullptr);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 3), S_OK);
  ASSERT_TRUE(marker.WaitForCalls(1));
  EXPECT_EQ(listener.calls, 0);
}

}  // namespace
