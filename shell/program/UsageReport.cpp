#include "UsageReport.h"

#include <string>
#include <string_view>

#include "host/fast_heap.h"
#include "platform/debug_output.h"
#include "platform/wide.h"

namespace parvel {

namespace {

constexpr std::u16string_view kReportStart = u"Name: VistorelService , Used size:";

// Reads the service's line out of the debug output while it observes it.
class Reading final : public platform::DebugOutputObserver {
 public:
  void OnDebugOutput(std::u16string_view text) override {
    const auto at = text.find(kReportStart);
    if (at == std::u16string_view::npos) return;
    const std::u16string number(text.substr(at + kReportStart.size()));
    bytes = _wtol(number.c_str());
    found = true;
  }

  bool found = false;
  std::int64_t bytes = 0;
};

}  // namespace

bool ReadServiceUsedSize(std::int64_t* bytes) {
  Reading reading;
  // The reports print to the kernel debug output, which hands its observers each text.
  platform::AddDebugOutputObserver(&reading);
  host::RunFastHeapReports();
  platform::RemoveDebugOutputObserver(&reading);
  if (reading.found) *bytes = reading.bytes;
  return reading.found;
}

}  // namespace parvel
