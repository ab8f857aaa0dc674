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

  // Whether the album panel is active; applied by the next Update.
  void SetActive(BYTE active) { m_Active = active; }
  // kPresentationRunning while a presentation runs, 0 otherwise; applied by the next
  // Update.
  void SetPresentation(DWORD presentation) { m_Presentation = presentation; }
  // Whether the features are enabled, as far as this switch has set them.
  BYTE Enabled() const { return m_Enabled; }

 private:
  BYTE m_Active = 0;
  DWORD m_Presentation = 0;
  BYTE m_Enabled = 1;
};
