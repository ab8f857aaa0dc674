// SwitchScreenOffFeatures: the request sent for each feature mask, the device
// refusing or missing, and zone 113.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "foundation/ScreenOffController.h"
#include "support/led_device_test.h"

namespace {

using ScreenOffControllerTest = LedDeviceTest;

// A mask handed to the call and the word expected in the request. The mask says what is enabled
// and the request what is disabled, so the expected word is the inverse of the mask's low two
// bits: 2 (binary 10) gives 1, and 4 (low bits 00) gives 3.
struct MaskCase {
  DWORD mask;
  DWORD disabledRequest;
};

TEST_F(ScreenOffControllerTest, EachMaskSendsItsEightByteRequest) {
  const MaskCase cases[] = {
      {SO_FEATURE_ENABLE_ALL, 0}, {2, 1}, {1, 2}, {SO_FEATURE_DISABLE_ALL, 3},
      {7, 0},  // only bits 0 and 1 count
      {4, 3},
  };
  for (const MaskCase& c : cases) {
    ASSERT_EQ(SwitchScreenOffFeatures(11, c.mask), TRUE) << "mask " << c.mask;
    // The list is held in a local because the reference to its last element is used for the rest
    // of the round. Requests pile up over the cases, so the newest one stands at the back.
    auto requests = device_->Requests();
    ASSERT_FALSE(requests.empty());
    const platform::DeviceRequest& request = requests.back();
    EXPECT_EQ(request.controlCode, 0x80020034u);
    ASSERT_EQ(request.input.size(), 8u);
    EXPECT_EQ(RequestWordAt(request.input, 0), 11u) << "dwNotifyID";
    EXPECT_EQ(RequestWordAt(request.input, 4), c.disabledRequest) << "mask " << c.mask;
    EXPECT_EQ(request.outputSize, 0u);
  }
  EXPECT_EQ(device_->Requests().size(), std::size(cases));
  // The log shows the mask as the caller passed it, 0x7, although the request for it carries the
  // word 0 like that of a plain enable-all.
  EXPECT_TRUE(capture_.Contains(u"SwitchScreenOffFeatures(11,0x7)"));
  EXPECT_EQ(Count(u"SwitchScreenOffFeatures() return 1"), std::size(cases));
}

TEST_F(ScreenOffControllerTest, ARefusedRequestReturnsZeroAndNamesTheRequest) {
  // The device still records a request it refuses, which is how the last check can tell one
  // attempt from several.
  device_->SetResult(FALSE);
  EXPECT_EQ(SwitchScreenOffFeatures(11, SO_FEATURE_DISABLE_ALL), 0);
  EXPECT_TRUE(capture_.Contains(
      u"DeviceIoControl() failed. sdiData.dwNotifyID=11, sdiData.dwScreenOffDisabledRequest=3"));
  EXPECT_TRUE(capture_.Contains(u"SwitchScreenOffFeatures() return 0"));
  EXPECT_EQ(device_->Requests().size(), 1u) << "not retried";
}

TEST_F(ScreenOffControllerTest, WithoutTheDeviceTheCallReturnsZero) {
  platform::UnregisterDevice(u"LED1:");
  EXPECT_EQ(SwitchScreenOffFeatures(11, SO_FEATURE_ENABLE_ALL), 0);
  const auto lines = capture_.Lines();
  // The line count stands for "not found", since no index can reach it. The two assertions below
  // thus fail on a missing line before the order of the two is compared.
  std::size_t openFailed = lines.size();
  std::size_t returned = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(u"Open device handle failed.") != std::u16string::npos) openFailed = i;
    if (lines[i].find(u"SwitchScreenOffFeatures() return 0") != std::u16string::npos) returned = i;
  }
  ASSERT_LT(openFailed, lines.size());
  ASSERT_LT(returned, lines.size());
  EXPECT_LT(openFailed, returned);
  // With no handle there is nothing to send a request to, so the failure must be reported once, as
  // a failed open.
  EXPECT_FALSE(capture_.Contains(u"DeviceIoControl() failed"));
}

// The first requests of a fresh process: zone 113 is registered once and shows.
[[noreturn]] void ReportZoneOfTwoRequests(const DebugOutputCapture& capture) {
  SwitchScreenOffFeatures(11, SO_FEATURE_DISABLE_ALL);
  SwitchScreenOffFeatures(11, SO_FEATURE_ENABLE_ALL);
  std::fprintf(stderr, "second registrations %zu, zone lines %zu\n",
               capture.LinesContaining(u"already registered").size(),
               capture.LinesContaining(u"[ScreenOf]SwitchScreenOffFeatures").size());
  std::exit(0);
}

TEST_F(ScreenOffControllerTest, ZoneIsRegisteredOnceAndNamesTheLines) {
  // The threadsafe style runs the test binary again for the child, so the zone is not yet
  // registered there, whatever earlier tests did. Each of the two calls writes an entry line and a
  // return line, which makes 4.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReportZoneOfTwoRequests(capture_), ::testing::ExitedWithCode(0),
              "second registrations 0, zone lines 4");
}

}  // namespace
