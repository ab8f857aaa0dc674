/*
 * Creates COM objects from a fixed table that maps a class id to a factory. A request finds its
 * entry under the table lock, is counted, passes the checks and then runs the factory with the
 * lock released. Tests share the same table to force a failure or read the count.
 */
#include "platform/com_classes.h"

#include <mutex>
#include <vector>

#include "com_class_table.h"
#include "platform/video_thumbnailer.h"

namespace platform {
namespace {

struct ComClass {
  CLSID clsid;
  ComClassFactory factory;
  HRESULT forcedFailure;  // S_OK unless a test makes creation fail
  // Counted before the later checks, so refused requests for a listed class are included.
  unsigned attempts;
};

struct ClassTable {
  std::mutex lock;
  std::vector<ComClass> classes{{CLSID_GetThumbnail, &CreateVideoThumbnailer, S_OK, 0}};

  // The caller must hold the lock, and use the returned pointer only while holding it, since it
  // points into the shared table.
  ComClass* Find(REFCLSID clsid) {
    for (ComClass& entry : classes) {
      if (entry.clsid == clsid) return &entry;
    }
    return nullptr;
  }
};

ClassTable& Table() {
  static ClassTable* table = new ClassTable;  // outlives every static destructor
  return *table;
}

}  // namespace
}  // namespace platform

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;

  platform::ComClassFactory factory = nullptr;
  {
    platform::ClassTable& table = platform::Table();
    std::lock_guard<std::mutex> guard(table.lock);
    platform::ComClass* entry = table.Find(clsid);
    if (!entry) return REGDB_E_CLASSNOTREG;
    ++entry->attempts;
    // The order of the checks decides which error is reported: a thread that has not joined COM
    // gets this one even if it also asks for aggregation.
    if (!platform::IsComJoined()) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    if (FAILED(entry->forcedFailure)) return entry->forcedFailure;
    factory = entry->factory;
  }
  return factory(iid, object);  // outside the table lock: a constructor may create objects itself
}

namespace platform::testing {

void SetComCreationFailure(REFCLSID clsid, HRESULT result) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // An unlisted class is ignored. Passing S_OK, or any other success code, lets creation work
  // again.
  if (ComClass* entry = table.Find(clsid)) entry->forcedFailure = result;
}

unsigned ComCreationAttempts(REFCLSID clsid) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const ComClass* entry = table.Find(clsid);
  return entry ? entry->attempts : 0;
}

}  // namespace platform::testing
