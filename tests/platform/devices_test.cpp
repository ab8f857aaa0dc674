// The device table: CreateFileW on a device name, DeviceIoControl, and a device
// that records its requests.
#include <gtest/gtest.h>

#include <memory>

#include "platform/devices.h"
#include "platform/files.h"
#include "platform/recording_device.h"

namespace {

// Opens the device by name as a file would be opened; it gives INVALID_HANDLE_VALUE while nothing
// is registered under LED1:.
HANDLE OpenLed() {
  return CreateFileW(u"LED1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

class DevicesTest : public ::testing::Test {
 protected:
  // The device table outlives a test, so a device left in it would break the test that expects the
  // open to fail.
  void TearDown() override { platform::UnregisterDevice(u"LED1:"); }
};

TEST_F(DevicesTest, OpeningAnUnregisteredDeviceFails) {
  EXPECT_EQ(OpenLed(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DevicesTest, RequestsReachTheRegisteredDeviceAndAreRecorded) {
  // The test keeps its own shared reference, which lets it change the result and read the requests
  // after registration.
  auto device = std::make_shared<platform::RecordingDevice>();
  platform::RegisterDevice(u"LED1:", device);
  HANDLE handle = OpenLed();
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);

  const BYTE request[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A start value of 99 shows that the call really stores 0 when no output is produced.
  DWORD returned = 99;
  // The parameter is not const, hence the cast; the bytes serve as input here.
  EXPECT_TRUE(DeviceIoControl(handle, 0x80020034u, const_cast<BYTE*>(request), sizeof(request), nullptr, 0,
                              &returned, nullptr));
  EXPECT_EQ(returned, 0u);

  // The device now refuses requests, yet the refused one is still recorded below, so two requests
  // are expected.
  device->SetResult(FALSE);
  EXPECT_FALSE(DeviceIoControl(handle, 0x1234u, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(CloseHandle(handle));

  // The record belongs to the device and not to the handle, which is already closed.
  auto requests = device->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].controlCode, 0x80020034u);
  EXPECT_EQ(requests[0].input, std::vector<BYTE>(std::begin(request), std::end(request)));
  EXPECT_EQ(requests[0].outputSize, 0u);
  EXPECT_EQ(requests[1].controlCode, 0x1234u);
  EXPECT_TRUE(requests[1].input.empty());
}

TEST_F(DevicesTest, DeviceNamesIgnoreAsciiCase) {
  // Registered in lower case and opened in upper case; TearDown's upper-case name removes it just
  // the same.
  platform::RegisterDevice(u"led1:", std::make_shared<platform::RecordingDevice>());
  HANDLE handle = OpenLed();
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
}

TEST_F(DevicesTest, AnOpenHandleKeepsItsDeviceAfterUnregistering) {
  auto device = std::make_shared<platform::RecordingDevice>();
  platform::RegisterDevice(u"LED1:", device);
  HANDLE handle = OpenLed();
  platform::UnregisterDevice(u"LED1:");
  // The name is gone for new opens, while the handle opened earlier still leads to the device.
  EXPECT_EQ(OpenLed(), INVALID_HANDLE_VALUE);

  EXPECT_TRUE(DeviceIoControl(handle, 1, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(device->Requests().size(), 1u);
  CloseHandle(handle);
}

TEST_F(DevicesTest, RequestsWithMissingBuffersOrOnOtherHandlesFail) {
  auto device = std::make_shared<platform::RecordingDevice>();
  platform::RegisterDevice(u"LED1:", device);
  HANDLE handle = OpenLed();
  // A null buffer with a size of 8 contradicts itself. The same check covers the output side
  // below, and both calls are turned down before the device records anything.
  EXPECT_FALSE(DeviceIoControl(handle, 1, nullptr, 8, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  BYTE input[4] = {};
  EXPECT_FALSE(DeviceIoControl(handle, 1, input, sizeof(input), nullptr, 4, nullptr, nullptr));
  EXPECT_TRUE(device->Requests().empty());
  CloseHandle(handle);

  // The handle has been closed, so the request fails on the handle, although its null buffers with
  // size 0 are valid.
  EXPECT_FALSE(DeviceIoControl(handle, 1, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
