// The scoped owners of the platform's handles close their object when they end, on a
// fresh root: a file stops holding off its deletion, a closed handle is unknown to the
// platform afterwards, and an owner of the invalid value makes no call at all (the
// last error stays as it was). The scoped critical section holds its section exactly
// for its own life.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/ScopedBitmap.h"
#include "foundation/ScopedCriticalSection.h"
#include "foundation/ScopedKernelHandle.h"
#include "foundation/ScopedMappedView.h"
#include "foundation/ScopedRegistry.h"
#include "platform/events.h"
#include "platform/files.h"
#include "support/temp_root.h"

namespace {

constexpr char16_t kFile[] = u"\\scoped\\held.bin";

// Shares reading and writing but leaves out FILE_SHARE_DELETE, so DeleteFileW fails for as long as
// this handle is open. The tests use that as their sign of whether the owner has closed it.
HANDLE OpenUnsharedForDeletion() {
  return CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class ScopedHandlesTest : public TempRootTest {
 protected:
  // The base SetUp must run first, since the file is written below the root it prepares. The 4096
  // bytes are also the size that the mapping test maps.
  void SetUp() override {
    TempRootTest::SetUp();
    WriteDeviceFile(kFile, std::string(4096, 'x'));
  }
};

TEST_F(ScopedHandlesTest, AFileIsClosedWhenItsOwnerEnds) {
  HANDLE raw = nullptr;
  {
    ScopedFileHandle file(OpenUnsharedForDeletion());
    ASSERT_TRUE(file.IsValid());
    // Get leaves the ownership where it is; the copy is kept to ask about the handle after its
    // owner is gone.
    raw = file.Get();
    EXPECT_FALSE(DeleteFileW(kFile)) << "the open file holds off its deletion";
  }
  // Asked before anything else is opened, because a new handle could be given the same value and
  // this call would then close that one.
  EXPECT_FALSE(CloseHandle(raw)) << "closed already";
  EXPECT_TRUE(DeleteFileW(kFile));
}

TEST_F(ScopedHandlesTest, AnEarlyResetClosesAtOnce) {
  ScopedFileHandle file(OpenUnsharedForDeletion());
  ASSERT_TRUE(file.IsValid());
  // The owner is still in scope when the deletion is tried, so its success can come just from
  // Reset and not from the destructor.
  file.Reset();
  EXPECT_TRUE(DeleteFileW(kFile));
}

TEST_F(ScopedHandlesTest, OwnersOfTheInvalidValueCallNothing) {
  // Gives the last error a known start; a stale value from an earlier call would make the check at
  // the end meaningless.
  SetLastError(ERROR_SUCCESS);
  {
    // Files have an owner type of their own because CreateFileW reports failure with
    // INVALID_HANDLE_VALUE, while CreateEventW and CreateFileMappingW report it with null.
    ScopedFileHandle file(INVALID_HANDLE_VALUE);
    ScopedFileHandle defaultFile;
    ScopedKernelHandle object;
    ScopedMappedView view;
    ScopedRegistryKey key;
    ScopedRegistryNotification notification;
    ScopedBitmap bitmap;
    EXPECT_FALSE(file.IsValid() || defaultFile.IsValid() || object.IsValid() || view.IsValid() || key.IsValid() ||
                 notification.IsValid() || bitmap.IsValid());
  }
  // A close of an unknown handle would have set ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(ScopedHandlesTest, AKernelObjectAMappingAndItsViewAreClosed) {
  ScopedFileHandle file(OpenUnsharedForDeletion());
  ASSERT_TRUE(file.IsValid());
  HANDLE event = nullptr;
  HANDLE mapping = nullptr;
  void* view = nullptr;
  {
    ScopedKernelHandle ownedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ScopedKernelHandle ownedMapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    // A length of 0 maps from the offset to the end of the mapping. The owners end in reverse
    // order of declaration: the view is unmapped first, then the mapping and the event are closed,
    // and the file outlives them all.
    ScopedMappedView ownedView(MapViewOfFile(ownedMapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(ownedEvent.IsValid() && ownedMapping.IsValid() && ownedView.IsValid());
    event = ownedEvent.Get();
    mapping = ownedMapping.Get();
    view = ownedView.Get();
  }
  // Each second close must fail, which shows that the owner has already made the first one.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_FALSE(CloseHandle(mapping));
  EXPECT_FALSE(CloseHandle(event));
}

TEST_F(ScopedHandlesTest, ARegistryKeyReceivedFromTheRegistryIsClosed) {
  HKEY raw = nullptr;
  {
    ScopedRegistryKey key;
    // The Receiver is a temporary that hands the written key to `key` when the full expression
    // ends, so `key` is filled by the time the next statement reads it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Scoped", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              ScopedRegistryKey::Receiver(key).Get(), nullptr),
              ERROR_SUCCESS);
    ASSERT_TRUE(key.IsValid());
    raw = key.Get();
  }
  // RegCloseKey returns an error code, not a BOOL, so a failure is any value other than
  // ERROR_SUCCESS.
  EXPECT_NE(RegCloseKey(raw), ERROR_SUCCESS);
}

TEST_F(ScopedHandlesTest, ARegistryNotificationIsEnded) {
  HREGNOTIFY raw = nullptr;
  {
    ScopedRegistryNotification notification;
    // The lambda captures nothing, which lets it convert to the plain function pointer the call
    // takes. Its body is empty because just the registration's lifetime is under test.
    ASSERT_EQ(RegistryNotifyCallback(
                  HKEY_LOCAL_MACHINE, u"Software\\Scoped", u"value",
                  [](HREGNOTIFY, std::uintptr_t, const BYTE*, DWORD) {}, 0, nullptr,
                  ScopedRegistryNotification::Receiver(notification).Get()),
              S_OK);
    ASSERT_TRUE(notification.IsValid());
    raw = notification.Get();
  }
  EXPECT_EQ(RegistryCloseNotification(raw), E_INVALIDARG);
}

TEST_F(ScopedHandlesTest, ABitmapIsDeleted) {
  // Compared with a starting count, so bitmaps left alive elsewhere in the process do not disturb
  // the result.
  const std::size_t live = platform::testing::LiveBitmapCount();
  {
    void* bits = nullptr;
    ScopedBitmap bitmap(platform::CreateDeviceIndependentBitmap(4, 4, 16, &bits));
    ASSERT_TRUE(bitmap.IsValid());
    EXPECT_EQ(platform::testing::LiveBitmapCount(), live + 1);
  }
  EXPECT_EQ(platform::testing::LiveBitmapCount(), live);
}

TEST_F(ScopedHandlesTest, TheScopedCriticalSectionHoldsItsSectionForItsLife) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  // Tries the section from a new thread, because a critical section can be entered again by the
  // thread that holds it and a try from the test's own thread would succeed. The probe leaves the
  // section at once, and the join makes `taken` ready to read.
  auto takenElsewhere = [&section] {
    BOOL taken = FALSE;
    std::thread([&] {
      taken = TryEnterCriticalSection(&section);
      if (taken) LeaveCriticalSection(&section);
    }).join();
    return taken != FALSE;
  };
  {
    ScopedCriticalSection guard(section);
    EXPECT_FALSE(takenElsewhere());
  }
  EXPECT_TRUE(takenElsewhere());
  // The guard's inner scope has ended by now; a section must not be deleted while it is still
  // held.
  DeleteCriticalSection(&section);
}

}  // namespace
