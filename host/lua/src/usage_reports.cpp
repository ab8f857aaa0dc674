// The modules' usage reports, kept in a fixed table so that registering one never
// allocates (a report is registered while a module's allocator is being set up).
#include <mutex>

#include "host/fast_heap.h"

namespace {

constexpr int kMaxReports = 32;

struct UsageReports {
  std::mutex lock;
  fastheap_report_t reports[kMaxReports] = {};
  int count = 0;
};

UsageReports& Reports() {
  static UsageReports reports;
  return reports;
}

}  // namespace

extern "C" bool register_fastheap(fastheap_report_t report) {
  if (!report) return false;
  UsageReports& table = Reports();
  std::lock_guard<std::mutex> guard(table.lock);
  if (table.count == kMaxReports) return false;
  table.reports[table.count++] = report;
  return true;
}

namespace host {

void RunFastHeapReports() {
  UsageReports& table = Reports();
  fastheap_report_t reports[kMaxReports];
  int count = 0;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    count = table.count;
    for (int i = 0; i < count; ++i) reports[i] = table.reports[i];
  }
  for (int i = 0; i < count; ++i) reports[i]();  // outside the lock: a report may allocate
}

}  // namespace host
