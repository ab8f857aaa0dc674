/*
 * Compares the screen's pixel size with both orientations and keeps the first verdict, so a later
 * size change goes unnoticed.
 */
#include "foundation/PanelQuery.h"

#include "platform/system_metrics.h"

namespace {

bool AskSystem() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  return (width == 320 && height == 480) || (width == 480 && height == 320);
}

}  // namespace

bool IsPanelHVGA() {
  static const bool answer = AskSystem();  // a thread-safe one-time initialisation
  return answer;
}
