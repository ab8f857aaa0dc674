// The screen-off request: switches the phone's screen-off features through the
// feature driver "LED1:".
#pragma once

#include "platform/devices.h"
#include "platform/types.h"

// Feature mask: bit 0 enables feature 0, bit 1 feature 1.
enum : DWORD {
  SO_FEATURE_DISABLE_ALL = 0,
  SO_FEATURE_ENABLE_ALL = 3,
};

constexpr DWORD IOCTL_SCREEN_OFF_FEATURES = CTL_CODE(0x8002, 13, METHOD_BUFFERED, FILE_ANY_ACCESS);
static_assert(IOCTL_SCREEN_OFF_FEATURES == 0x80020034u);

// The 8-byte request the driver receives (little-endian words).
struct ScreenOffRequest {
  DWORD dwNotifyID;
  // Bit 0 set: feature 0 disabled; bit 1 set: feature 1 disabled.
  DWORD dwScreenOffDisabledRequest;
};
static_assert(sizeof(ScreenOffRequest) == 8);

// Sends one request with the caller's notification id; the feature mask's other
// bits are ignored. Returns the device request's result, 0 when "LED1:" does not
// open. Logged in zone 113; called on the UI thread only.
BOOL SwitchScreenOffFeatures(DWORD notifyId, DWORD featureMask);
