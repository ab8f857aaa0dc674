// Keeps the phone's screen-off features off while the album panel is active and a
// presentation runs, on otherwise. Sends a request only when the wanted state
// changes. UI thread only.
#pragma once

#include "platform/types.h"

class ScreenOffSwitch {
 public:
  // The notification id of the switch's requests.
  static constexpr DWORD kNotifyId = 11;
  // The presentation value while a presentation runs.
  static constexpr DWORD kPresentationRunning = 90;

  ScreenOffSwitch() = default;
  // Enables the features again when this switch has disabled them.
  ~ScreenOffSwitch();
  ScreenOffSwitch(const ScreenOffSwitch&) = delete;
  ScreenOffSwitch& operator=(const ScreenOffSwitch&) = delete;

  // Disables the features when active and in a presentation, enables them otherwise.
  void Update();
  // Enables the features when this switch has disabled them.
  void EnableAll();

  BYTE active = 0;
  DWORD presentation = 0;
  // Whether the features are enabled, as far as this switch has set them.
  BYTE enabled = 1;
};
