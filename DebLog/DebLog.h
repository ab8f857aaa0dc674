// The log site: DebLogSetContext, then at once on the same thread DebLogPrint.
#pragma once

#include "platform/types.h"

enum : DWORD {
  DEBLOG_ZONE_PHOTO = 73,
  DEBLOG_ZONE_SCREEN_OFF = 113,
};

// Records the context of the next line on this thread. Returns 1, or 0 without a logger.
int DebLogSetContext(DWORD zoneId, DWORD level, DWORD errorCode, LPCWSTR sourceFile, DWORD line);
// Writes one line: the wide printf-style format applied to the arguments. Returns 1, or 0 without a logger.
int DebLogPrint(LPCWSTR format, ...);
// Registers a zone under its name; 1 on success.
int DebLogRegisterZone(DWORD zoneId, LPCWSTR name, LPCWSTR sourceFile, DWORD line);

// The log site every component uses: zone, level 0, no error code, no file, line 0.
#define DEBLOG_ZONE(zone, ...) (DebLogSetContext((zone), 0, 0, nullptr, 0), DebLogPrint(__VA_ARGS__))
#define DEBLOG(...) DEBLOG_ZONE(DEBLOG_ZONE_PHOTO, __VA_ARGS__)
