// First of the library's static set-up: the debug logger, then the memory usage
// report handed to the host's fast heap. Both run before the attach hook.
#include "DebLog/DebLogger.h"
#include "foundation/CountedAllocation.h"
#include "service/load/LoadOrder.h"

__attribute__((constructor(VISTOREL_LOAD_PRIORITY_LOGGER))) static void SetUpLoggerAndUsageReport() {
  g_pDebLogger = DebLogger::GetInstance();
  RegisterFastHeapReport();
}
