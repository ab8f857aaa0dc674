// The shell library's registry change notification: reports of writes made by this
// process, by a forked child and by a separately started program, every write in
// order with its data, and the close after which no callback runs.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "peer_program.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "support/child_process.h"
#include "support/generous_wait.h"
#include "support/temp_root.h"

namespace {

// Some tests write through "Software\zav\zavalbum" instead, so a leading backslash and the case of
// letters must not matter.
constexpr LPCWSTR kKey = u"\\Software\\ZAV\\ZAVAlbum";

// What the callbacks of one notification saw.
struct Reports {
  // Guards the two lists and the handle, which callbacks write while the test reads. The atomics
  // below are read without it.
  std::mutex lock;
  std::vector<DWORD> values;
  std::vector<DWORD> sizes;
  HREGNOTIFY handle = nullptr;
  std::atomic<bool> inside{false};
  std::atomic<int> calls{0};
  // A plain value, so it has to be set before the notification is registered.
  DWORD holdMs = 0;

  std::size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return values.size();
  }
  // Waits for at least `count` reports; comparing the whole list afterwards is what catches any
  // extra ones.
  bool WaitFor(std::size_t count) {
    return EventuallyTrue([&] { return Count() >= count; });
  }
};

// The user data carries the Reports address. The hold comes before the lock is taken, so the test
// can still count reports during it, and `calls` rises before `inside` falls, so a finished
// callback is already counted.
void Record(HREGNOTIFY handle, std::uintptr_t userData, const BYTE* data, DWORD size) {
  auto* reports = reinterpret_cast<Reports*>(userData);
  reports->inside = true;
  if (reports->holdMs) Sleep(reports->holdMs);
  {
    std::lock_guard<std::mutex> guard(reports->lock);
    // Stays in place when a report carries no DWORD, as for a deleted value, so such a report
    // still takes its place in the order.
    DWORD value = 0xFFFFFFFFu;
    if (data && size == sizeof(DWORD)) std::memcpy(&value, data, sizeof(value));
    reports->values.push_back(value);
    reports->sizes.push_back(size);
    reports->handle = handle;
  }
  reports->calls++;
  reports->inside = false;
}

// Callbacks write through `reports` until the notification is closed, so it must outlive the
// handle returned here.
HREGNOTIFY Watch(LPCWSTR value, Reports* reports) {
  HREGNOTIFY handle = nullptr;
  EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kKey, value, Record, reinterpret_cast<std::uintptr_t>(reports),
                                   nullptr, &handle),
            S_OK);
  EXPECT_NE(handle, nullptr);
  return handle;
}

using RegistryNotifyTest = TempRootTest;

TEST_F(RegistryNotifyTest, WriteOfThisProcessReachesTheCallbackWithHandleAndData) {
  Reports reports;
  HREGNOTIFY handle = Watch(u"tx_update", &reports);
  // A write before the notification existed is not reported; other values are not.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\zav\\zavalbum", u"tickcount", 5), S_OK);
  // Written in capitals though watched in lower case. Had the write of 5 been reported as well,
  // the list would be {5, 7}.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\zav\\zavalbum", u"TX_UPDATE", 7), S_OK);
  ASSERT_TRUE(reports.WaitFor(1));
  // Closing first means no callback can still add to the lists that are compared below.
  EXPECT_EQ(RegistryCloseNotification(handle), S_OK);
  std::lock_guard<std::mutex> guard(reports.lock);
  EXPECT_EQ(reports.values, std::vector<DWORD>{7});
  EXPECT_EQ(reports.sizes, std::vector<DWORD>{4});
  EXPECT_EQ(reports.handle, handle);
}

TEST_F(RegistryNotifyTest, EveryWriteOfASeparatelyStartedProgramIsReportedInOrder) {
  ASSERT_TRUE(InstallPeerProgram());
  Reports reports;
  HREGNOTIFY handle = Watch(u"tx_update", &reports);
  ASSERT_TRUE(CreateProcessW(u"\\windows\\Peer.exe", u"setdword \\Software\\ZAV\\ZAVAlbum tx_update 40 100", nullptr,
                             nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(reports.WaitFor(40));
  EXPECT_EQ(RegistryCloseNotification(handle), S_OK);
  std::vector<DWORD> expected;
  // The peer writes 100 up to 139. All the values differ, so a lost, merged or swapped report
  // changes the list.
  for (DWORD i = 0; i < 40; ++i) expected.push_back(100 + i);
  std::lock_guard<std::mutex> guard(reports.lock);
  EXPECT_EQ(reports.values, expected);
}

TEST_F(RegistryNotifyTest, ForkedWriterAndDeletionAreReported) {
  Reports reports;
  HREGNOTIFY handle = Watch(u"tickcount", &reports);
  // The child changes the value twice, setting it to 9 and then deleting it, and its exit status
  // shows which step failed.
  pid_t child = RunInChild([] {
    if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 9) != S_OK) return 2;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 3;
    const LONG deleted = RegDeleteValueW(key, u"tickcount");
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS ? 0 : 4;
  });
  ASSERT_EQ(ChildExitStatus(child), 0);
  ASSERT_TRUE(reports.WaitFor(2));
  EXPECT_EQ(RegistryCloseNotification(handle), S_OK);
  std::lock_guard<std::mutex> guard(reports.lock);
  // The deletion arrives as a report of size 0, which Record stores as 0xFFFFFFFF, after the 9 and
  // not in place of it.
  EXPECT_EQ(reports.values, (std::vector<DWORD>{9, 0xFFFFFFFFu}));
  EXPECT_EQ(reports.sizes, (std::vector<DWORD>{4, 0}));
}

TEST_F(RegistryNotifyTest, CloseWaitsForARunningCallbackAndNoneRunsAfterIt) {
  Reports closed;
  // Keeps the callback running long enough for the close to begin while it is still inside.
  closed.holdMs = 100;
  Reports marker;
  HREGNOTIFY handle = Watch(u"tickcount", &closed);
  HREGNOTIFY markerHandle = Watch(u"tx_update", &marker);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 1), S_OK);
  // The close must meet a running callback, so the test goes on only once one has entered.
  ASSERT_TRUE(EventuallyTrue([&] { return closed.inside.load(); }, 1));
  ASSERT_EQ(RegistryCloseNotification(handle), S_OK);
  // Checked straight after the close with no further waiting: the callback has to be finished and
  // counted by the time the close returns.
  EXPECT_FALSE(closed.inside);
  EXPECT_EQ(closed.calls, 1);

  // A later write of the closed value, then one of the marker: once the marker is
  // reported, the notification thread has passed the first write.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 2), S_OK);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tx_update", 3), S_OK);
  ASSERT_TRUE(marker.WaitFor(1));
  EXPECT_EQ(closed.calls, 1);
  EXPECT_EQ(RegistryCloseNotification(markerHandle), S_OK);
}

// CloseFromInside gets no user data, so it finds its handle here. Registration fills it in before
// the write that triggers the callback.
HREGNOTIFY g_SelfClosing = nullptr;
// Starts as a failure, so the wait for S_OK cannot end before the callback has closed the
// notification.
std::atomic<HRESULT> g_SelfCloseResult{E_FAIL};

// Runs inside the notification it closes. A close that waited here for the running callback would
// wait for itself for ever.
void CloseFromInside(HREGNOTIFY handle, std::uintptr_t, const BYTE*, DWORD) {
  if (handle == g_SelfClosing) g_SelfCloseResult = RegistryCloseNotification(handle);
}

TEST_F(RegistryNotifyTest, ACallbackMayCloseItsOwnNotification) {
  ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kKey, u"tickcount", CloseFromInside, 0, nullptr, &g_SelfClosing),
            S_OK);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, u"tickcount", 1), S_OK);
  EXPECT_TRUE(EventuallyTrue([] { return g_SelfCloseResult == S_OK; }));
  // The callback has already closed this handle, so closing it again is refused.
  EXPECT_EQ(RegistryCloseNotification(g_SelfClosing), E_INVALIDARG);
}

TEST_F(RegistryNotifyTest, RefusedArguments) {
  // Starts out non-null, so the check after the first refusal shows that the call itself cleared
  // it.
  HREGNOTIFY handle = reinterpret_cast<HREGNOTIFY>(1);
  // Any non-null address will do, since passing a condition at all is refused.
  auto* condition = reinterpret_cast<NOTIFICATIONCONDITION*>(&handle);
  EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kKey, u"v", nullptr, 0, nullptr, &handle), E_INVALIDARG);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kKey, u"v", Record, 0, condition, &handle), E_INVALIDARG);
  // Each refused registration differs from a valid one in a single argument, here the root key, so
  // the cause is clear.
  EXPECT_EQ(RegistryNotifyCallback(reinterpret_cast<HKEY>(0x1234), kKey, u"v", Record, 0, nullptr, &handle),
            E_INVALIDARG);
  EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kKey, u"v", Record, 0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(RegistryCloseNotification(nullptr), E_INVALIDARG);
  // A handle that no registration returned is refused in the same way as null.
  EXPECT_EQ(RegistryCloseNotification(reinterpret_cast<HREGNOTIFY>(0x7777)), E_INVALIDARG);
}

}  // namespace
