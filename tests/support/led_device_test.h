// A fixture for the code that drives the screen-off feature driver: a fresh root
// with the debug output captured, the logger set up, and a recording device
// registered as "LED1:" for each test. Header-only, like logged_test.h.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/devices.h"
#include "platform/recording_device.h"
#include "support/logged_test.h"

// The little-endian 32-bit word at `offset` of a request's input.
inline DWORD RequestWordAt(const std::vector<BYTE>& bytes, std::size_t offset) {
  return static_cast<DWORD>(bytes[offset]) | static_cast<DWORD>(bytes[offset + 1]) << 8 |
         static_cast<DWORD>(bytes[offset + 2]) << 16 | static_cast<DWORD>(bytes[offset + 3]) << 24;
}

class LedDeviceTest : public LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    platform::RegisterDevice(u"LED1:", device_);
  }
  void TearDown() override {
    platform::UnregisterDevice(u"LED1:");
    LoggedTest::TearDown();
  }

  std::shared_ptr<platform::RecordingDevice> device_ = std::make_shared<platform::RecordingDevice>();
};
