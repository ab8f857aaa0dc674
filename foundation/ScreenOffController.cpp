#include "foundation/ScreenOffController.h"

#include <bit>

#include "DebLog/DebLog.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/files.h"

static_assert(std::endian::native == std::endian::little, "the driver reads little-endian words");

namespace {

// Set once zone 113 has been asked for; the UI thread alone reads and writes it.
bool g_zoneRegistered = false;

}  // namespace

BOOL SwitchScreenOffFeatures(DWORD notifyId, DWORD featureMask) {
  if (!g_zoneRegistered) {
    DebLogRegisterZone(DEBLOG_ZONE_SCREEN_OFF, u"ScreenOffController", u".\\ScreenOffController", 42);
    g_zoneRegistered = true;  // whether or not the registration succeeded
  }
  DEBLOG_ZONE(DEBLOG_ZONE_SCREEN_OFF, u"SwitchScreenOffFeatures(%d,0x%x)", notifyId, featureMask);

  BOOL result = 0;
  ScopedFileHandle device(CreateFileW(u"LED1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device.IsValid()) {
    DEBLOG_ZONE(DEBLOG_ZONE_SCREEN_OFF, u"Open device handle failed.");
  } else {
    ScreenOffRequest sdiData;
    sdiData.dwNotifyID = notifyId;
    sdiData.dwScreenOffDisabledRequest = ((featureMask & 1) ? 0 : 1) | ((featureMask & 2) ? 0 : 2);
    DWORD bytesReturned = 0;
    result = DeviceIoControl(device.Get(), IOCTL_SCREEN_OFF_FEATURES, &sdiData, sizeof(sdiData), nullptr, 0,
                             &bytesReturned, nullptr);
    if (!result) {
      DEBLOG_ZONE(DEBLOG_ZONE_SCREEN_OFF,
                  u"DeviceIoControl() failed. sdiData.dwNotifyID=%d, sdiData.dwScreenOffDisabledRequest=%d",
                  sdiData.dwNotifyID, sdiData.dwScreenOffDisabledRequest);
    }
    device.Reset();
  }
  DEBLOG_ZONE(DEBLOG_ZONE_SCREEN_OFF, u"SwitchScreenOffFeatures() return %d", result);
  return result;
}
