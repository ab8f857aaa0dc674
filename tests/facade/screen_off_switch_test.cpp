// The screen-off switch: a request only when the wanted state changes, with
// notification id 11 and masks 0 and 3, through the real "LED1:" device.
#include <vector>

#include "service/ScreenOffSwitch.h"
#include "support/led_device_test.h"

namespace {

class ScreenOffSwitchTest : public LedDeviceTest {
 protected:
  // The disabled-features word of each request so far; each carries id 11.
  std::vector<DWORD> Requests() {
    std::vector<DWORD> masks;
    for (const platform::DeviceRequest& request : device_->Requests()) {
      EXPECT_EQ(RequestWordAt(request.input, 0), 11u);
      masks.push_back(RequestWordAt(request.input, 4));
    }
    return masks;
  }
};

TEST_F(ScreenOffSwitchTest, DisablesOnceWhileActiveInAPresentationAndEnablesOnceAfter) {
  ScreenOffSwitch screenOff;
  screenOff.SetActive(1);
  screenOff.SetPresentation(90);
  screenOff.Update();
  screenOff.Update();
  EXPECT_EQ(Requests(), std::vector<DWORD>{3});  // both features disabled
  EXPECT_EQ(Count(u"SO_FEATURE_DISABLE_ALL"), 1u);
  EXPECT_EQ(screenOff.Enabled(), 0);

  screenOff.SetActive(0);
  screenOff.Update();
  screenOff.Update();
  EXPECT_EQ(Requests(), (std::vector<DWORD>{3, 0}));
  EXPECT_EQ(Count(u"SO_FEATURE_ENABLE_ALL"), 1u);
}

TEST_F(ScreenOffSwitchTest, APresentationWhileInactiveSendsNothing) {
  {
    ScreenOffSwitch screenOff;
    screenOff.SetPresentation(90);
    screenOff.Update();
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Count(u"SO_FEATURE"), 0u);
}

TEST_F(ScreenOffSwitchTest, DestroyingADisablingSwitchEnablesTheFeatures) {
  {
    ScreenOffSwitch screenOff;
    screenOff.SetActive(1);
    screenOff.SetPresentation(90);
    screenOff.Update();
  }
  EXPECT_EQ(Requests(), (std::vector<DWORD>{3, 0}));
  EXPECT_EQ(Count(u"SO_FEATURE_ENABLE_ALL"), 1u);
}

TEST_F(ScreenOffSwitchTest, ARefusedRequestStillMovesTheBookkeeping) {
  device_->SetResult(FALSE);
  ScreenOffSwitch screenOff;
  screenOff.SetActive(1);
  screenOff.SetPresentation(90);
  screenOff.Update();
  EXPECT_EQ(screenOff.Enabled(), 0);
  screenOff.Update();
  EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
