// The logger's time-of-day clock: the tick count plus an offset taken from the
// local time when the set-up ends.
#include "DebLog/DebLogger.h"
#include "platform/clock.h"

namespace {

constexpr DWORD kMillisecondsPerDay = 86400000;

}  // namespace

void DebLogger::InitTimeOffset() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const LONG timeOfDay = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000;
  LONG offset = timeOfDay - static_cast<LONG>(GetTickCount() % kMillisecondsPerDay);
  if (offset < 0) offset += kMillisecondsPerDay;
  m_TickOffset = static_cast<DWORD>(offset);
}

void DebLogger::GetTimeOfDay(SYSTEMTIME* time) const {
  DWORD milliseconds = (GetTickCount() + m_TickOffset) % kMillisecondsPerDay;
  *time = SYSTEMTIME{};
  time->wMilliseconds = static_cast<WORD>(milliseconds % 1000);
  milliseconds /= 1000;
  time->wSecond = static_cast<WORD>(milliseconds % 60);
  milliseconds /= 60;
  time->wMinute = static_cast<WORD>(milliseconds % 60);
  time->wHour = static_cast<WORD>(milliseconds / 60);
}
