/*
 * Replaces the static logger in place: Stop clears g_pDebLogger, then destroys the object and
 * constructs a fresh one in the same storage.
 */
#include "DebLog/DebLoggerInstance.h"

#include <memory>

#include "DebLog/DebLogger.h"

DebLogger* DebLoggerInstance::Restart() {
  Stop();
  g_pDebLogger = DebLogger::GetInstance();
  return g_pDebLogger;
}

void DebLoggerInstance::Stop() {
  g_pDebLogger = nullptr;
  DebLogger& instance = DebLogger::Storage();
  std::destroy_at(&instance);
  // The storage must hold a live object again, because its destructor still runs at exit.
  std::construct_at(&instance);
}
