/*
 * Two wrappers that stand in front of a service host and a store, change the answer for chosen
 * names and forward other requests unchanged. Each holds a reference on its target from
 * construction to destruction.
 */
#include <map>
#include <set>
#include <string>

#include "host/services/ShellServices.h"

namespace parvel {

struct ServiceHostWrapper::Overrides {
  // Holds one reference per non-null service; a null entry is kept on purpose, since it hides the
  // target's service.
  std::map<std::u16string, IHostUnknown*, std::less<>> byName;
};

ServiceHostWrapper::ServiceHostWrapper(IServiceHost* target) : m_Target(target), m_Overrides(new Overrides) {
  m_Target->AddRef();
}

ServiceHostWrapper::~ServiceHostWrapper() {
  for (auto& entry : m_Overrides->byName)
    if (entry.second) entry.second->Release();
  delete m_Overrides;
  m_Target->Release();
}

void ServiceHostWrapper::Override(std::u16string_view name, IHostUnknown* service) {
  // Taken before the old entry is released, so that overriding a name with the service it already
  // has cannot drop the last reference.
  if (service) service->AddRef();
  auto& slot = m_Overrides->byName[std::u16string(name)];
  if (slot) slot->Release();
  slot = service;
}

IHostUnknown* ServiceHostWrapper::GetService(LPCWSTR name) {
  if (name) {
    const auto found = m_Overrides->byName.find(std::u16string_view(name));
    // Being in the map decides, not the pointer: a null override returns null here instead of
    // asking the target. No reference is added for the caller.
    if (found != m_Overrides->byName.end()) return found->second;
  }
  return m_Target->GetService(name);
}

BOOL ServiceHostWrapper::RegisterLuaModule(LPCWSTR name, lua_CFunction opener) {
  return m_Target->RegisterLuaModule(name, opener);
}

BOOL ServiceHostWrapper::UnregisterLuaModule(LPCWSTR name) { return m_Target->UnregisterLuaModule(name); }

struct ParvelStoreWrapper::Refused {
  std::set<std::u16string, std::less<>> names;
};

ParvelStoreWrapper::ParvelStoreWrapper(IParvelStore* target) : m_Target(target), m_Refused(new Refused) {
  m_Target->AddRef();
}

ParvelStoreWrapper::~ParvelStoreWrapper() {
  delete m_Refused;
  m_Target->Release();
}

void ParvelStoreWrapper::Refuse(std::u16string_view name) { m_Refused->names.emplace(name); }

BOOL ParvelStoreWrapper::GetStringSetting(int kind, LPCWSTR name, WCHAR* buffer, DWORD* capacity) {
  // A refused name looks to the caller like a setting that is not there.
  if (name && m_Refused->names.count(std::u16string_view(name))) return FALSE;
  return m_Target->GetStringSetting(kind, name, buffer, capacity);
}

}  // namespace parvel
