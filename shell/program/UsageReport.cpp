#include "UsageReport.h"

#include <string>
#include <string_view>

#include "host/fast_heap.h"
#include "platform/debug_output.h"
#include "platform/wide.h"

namespace parvel {

namespace {

constexpr std::u16string_view kReportStart = u"Name: VistorelService , Used size:";

struct Reading {
  bool found = false;
  std::int64_t bytes = 0;
};

void Receive(void* context, std::u16string_view text) {
  auto* reading = static_cast<Reading*>(context);
  const auto at = text.find(kReportStart);
  if (at == std::u16string_view::npos) return;
  const std::u16string number(text.substr(at + kReportStart.size()));
  reading->bytes = _wtol(number.c_str());
  reading->found = true;
}

}  // namespace

bool ReadServiceUsedSize(std::int64_t* bytes) {
  Reading reading;
  // The reports print to the kernel debug output; its sink hands the host each text.
  const auto previous = platform::testing::ExchangeDebugOutputSink({Receive, &reading});
  host::testing::RunFastHeapReports();
  platform::testing::ExchangeDebugOutputSink(previous);
  if (reading.found) *bytes = reading.bytes;
  return reading.found;
}

}  // namespace parvel
