/*
 * Registers the log zone on process attach; other reasons do nothing.
 */
#include "DebLog/DebLog.h"
#include "service/VistorelService.h"

BOOL DllMain(void*, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) DebLogRegisterZone(DEBLOG_ZONE_PHOTO, u"Photo", u".\\VistorelServiceDllMain", 28);
  return TRUE;
}
