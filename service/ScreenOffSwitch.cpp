/*
 * Update derives the wanted state from two stored values, and m_Enabled remembers the last
 * request, so repeated updates send nothing new.
 */
#include "service/ScreenOffSwitch.h"

#include "DebLog/DebLog.h"
#include "foundation/ScreenOffController.h"

ScreenOffSwitch::~ScreenOffSwitch() { EnableAll(); }

void ScreenOffSwitch::Update() {
  if (m_Active && m_Presentation != 0) {
    if (m_Enabled) {
      SwitchScreenOffFeatures(kNotifyId, SO_FEATURE_DISABLE_ALL);
      m_Enabled = 0;
      DEBLOG(u"SO_FEATURE_DISABLE_ALL");
    }
    return;
  }
  EnableAll();
}

void ScreenOffSwitch::EnableAll() {
  // Also makes the destructor silent when nothing was disabled.
  if (m_Enabled) return;
  SwitchScreenOffFeatures(kNotifyId, SO_FEATURE_ENABLE_ALL);
  m_Enabled = 1;
  DEBLOG(u"SO_FEATURE_ENABLE_ALL");
}
