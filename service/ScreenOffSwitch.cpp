/*
 * Compares the wanted state with the last one sent, so repeated updates send nothing, and
 * destruction undoes a disable still in force.
 */
#include "service/ScreenOffSwitch.h"

#include "DebLog/DebLog.h"
#include "foundation/ScreenOffController.h"

ScreenOffSwitch::~ScreenOffSwitch() { EnableAll(); }

void ScreenOffSwitch::Update() {
  // Any non-zero presentation value counts, not only kPresentationRunning.
  if (active && presentation != 0) {
    if (enabled) {
      SwitchScreenOffFeatures(kNotifyId, SO_FEATURE_DISABLE_ALL);
      enabled = 0;
      DEBLOG(u"SO_FEATURE_DISABLE_ALL");
    }
    return;
  }
  EnableAll();
}

void ScreenOffSwitch::EnableAll() {
  if (enabled) return;
  SwitchScreenOffFeatures(kNotifyId, SO_FEATURE_ENABLE_ALL);
  enabled = 1;
  DEBLOG(u"SO_FEATURE_ENABLE_ALL");
}
