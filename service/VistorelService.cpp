/*
 * Creates and runs the reference-counted object through which the host reaches the script module.
 * createServiceInstance makes it and records it in g_pVistorelService without counting that
 * pointer. Init then keeps the host, registers the module and fetches two host services, which the
 * free accessors at the end hand out from the recorded object. Deinit gives all of it back, and
 * the last Release deletes the object.
 */
#include "service/VistorelService.h"

#include <new>

#include "engine/caps/MemoryHooks.h"
#include "platform/bstr.h"
#include "service/binding/VistorelModule.h"

VistorelService* g_pVistorelService = nullptr;

namespace {

constexpr const WCHAR* kModuleName = u"vistorel_svc";

// The BSTR assignment rule: the same pointer stays; otherwise the held string is
// freed and the text copied (null stays null).
void AssignBstr(WCHAR** field, const WCHAR* text) {
  // Without this test, assigning a field to itself would free the text before it is copied.
  if (*field == text) return;
  // The field is nulled right after the free, so a failed allocation below throws with null in it,
  // not a dangling pointer.
  SysFreeString(*field);
  *field = nullptr;
  if (!text) return;
  *field = SysAllocString(text);
  if (!*field) throw std::bad_alloc();
}

// Takes the named host service's interface `code` into `held` when the host has
// the service and it answers the code; otherwise `held` stays as it was.
template <class T>
void TakeHostService(parvel::IServiceHost* host, const WCHAR* name, DWORD code, ServicePtr<T>* held) {
  parvel::IHostUnknown* service = host->GetService(name);
  if (!service) return;
  void* out = nullptr;
  if (!service->QueryInterface(code, &out) || !out) return;
  auto* obtained = static_cast<T*>(out);
  held->Reset(obtained);
  // Drops the reference QueryInterface gave, only after Reset has stored the pointer.
  obtained->Release();
}

}  // namespace

ULONG VistorelService::AddRef() { return static_cast<ULONG>(m_RefCount.fetch_add(1) + 1); }

ULONG VistorelService::Release() {
  // fetch_sub returns the earlier count, so the last holder gets 1 - 1 = 0 and deletes. Members
  // must not be read after that, hence the constant result.
  const LONG count = m_RefCount.fetch_sub(1) - 1;
  if (count > 0) return static_cast<ULONG>(count);
  delete this;
  return 0;
}

// Both codes yield the same pointer, with one reference added for the caller; an unknown code
// leaves `out` unwritten.
BOOL VistorelService::QueryInterface(DWORD code, void** out) {
  if (code != kInterfaceCode && code != kServiceInterfaceCode) return FALSE;
  *out = static_cast<parvel::IParvelService*>(this);
  AddRef();
  return TRUE;
}

VistorelService::~VistorelService() {
  // A newer object may be the process-wide one by now; it stays so.
  if (g_pVistorelService == this) g_pVistorelService = nullptr;
  m_Host.Clear();
  m_Store.Clear();
  m_Application.Clear();
}

BOOL VistorelService::Init(parvel::IServiceHost* host) {
  if (!host) return FALSE;
  m_Host.Reset(host);
  host->RegisterLuaModule(kModuleName, OpenScriptModule);
  // A service the host lacks does not fail Init; its pointer just stays as it was.
  TakeHostService(host, u"ParvelApplication", parvel::IParvelApplication::kInterfaceCode, &m_Application);
  TakeHostService(host, u"ParvelStore", parvel::IParvelStore::kInterfaceCode, &m_Store);
  return TRUE;
}

void VistorelService::Deinit() {
  // Needs the host, so m_Host is cleared only further down.
  if (m_Host) m_Host->UnregisterLuaModule(kModuleName);
  m_Store.Clear();
  m_Application.Clear();
  m_Host.Clear();
  CapsReleaseKitHeldBlocks();
}

int VistorelService::Reserved(void*) { return 0; }

BOOL VistorelService::GetServiceInfo(parvel::ServiceInfo* info) {
  info->flag = 0;
  // AssignBstr frees what a field holds, so the caller must pass each one null or as a valid BSTR.
  AssignBstr(&info->name, u"VistorelService");
  AssignBstr(&info->firstService, u"ParvelApplication");
  AssignBstr(&info->secondService, u"ParvelStore");
  return TRUE;
}

ServicePtr<parvel::IParvelApplication> GetParvelApplication() {
  return g_pVistorelService ? g_pVistorelService->Application() : ServicePtr<parvel::IParvelApplication>();
}

ServicePtr<parvel::IParvelStore> GetParvelStore() {
  return g_pVistorelService ? g_pVistorelService->Store() : ServicePtr<parvel::IParvelStore>();
}

extern "C" __attribute__((visibility("default"))) parvel::IParvelService* createServiceInstance() {
  auto* service = new (std::nothrow) VistorelService;
  if (!service) return nullptr;
  g_pVistorelService = service;
  // The count starts at 0. This reference keeps the object alive during the query, whose own
  // reference goes to the caller: 1, then 2, then back to 1.
  service->AddRef();
  void* out = nullptr;
  const BOOL answered = service->QueryInterface(VistorelService::kInterfaceCode, &out);
  if (answered && out) {
    service->Release();
    return static_cast<parvel::IParvelService*>(out);
  }
  // Brings the count to 0; the destructor then also resets g_pVistorelService.
  service->Release();
  return nullptr;
}
