#include "platform/com_classes.h"

#include <mutex>
#include <string>
#include <vector>

#include "com_class_table.h"
#include "com_server_library.h"
#include "platform/video_thumbnailer.h"

namespace platform {
namespace {

struct ComClass {
  CLSID clsid;
  const char* server;        // the server library's file name, beside libplatform.so
  const char* entryPoint;    // the name of its factory
  ComClassFactory factory;   // null until the server is loaded
  HRESULT forcedFailure;     // S_OK unless a test makes creation fail
  unsigned attempts;
  std::string testServer;    // a library that a test loads instead; empty: the class's own

  std::string ServerToLoad() const { return testServer.empty() ? server : testServer; }
};

struct ClassTable {
  std::mutex lock;
  std::vector<ComClass> classes{
      {CLSID_GetThumbnail, "libvideothumbnailer.so", "CreateVideoThumbnailer", nullptr, S_OK, 0, {}}};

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
    if (!platform::IsComJoined()) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    if (FAILED(entry->forcedFailure)) return entry->forcedFailure;
    if (!entry->factory) entry->factory = platform::LoadComServer(clsid, entry->ServerToLoad(), entry->entryPoint);
    if (!entry->factory) return REGDB_E_CLASSNOTREG;  // what a class whose server is missing gives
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

void SetComServerLibrary(REFCLSID clsid, const char* fileName) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  ComClass* entry = table.Find(clsid);
  if (!entry) return;
  entry->testServer = fileName ? fileName : "";
  entry->factory = nullptr;
}

unsigned ComCreationAttempts(REFCLSID clsid) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const ComClass* entry = table.Find(clsid);
  return entry ? entry->attempts : 0;
}

}  // namespace platform::testing
