#include <atomic>

#include "platform/com.h"

namespace {

struct Apartment {
  unsigned joins = 0;
  DWORD model = COINIT_MULTITHREADED;
};

thread_local Apartment t_apartment;
std::atomic<bool> g_joinRefused{false};

// Only the threading model bits matter; the other flags (OLE DDE, speed over
// memory) do not change the apartment.
DWORD ModelOf(DWORD coInit) { return coInit & COINIT_APARTMENTTHREADED; }

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  if (reserved) return E_INVALIDARG;
  if (g_joinRefused.load()) return E_OUTOFMEMORY;
  const DWORD model = ModelOf(coInit);
  if (t_apartment.joins == 0) {
    t_apartment.model = model;
    t_apartment.joins = 1;
    return S_OK;
  }
  if (t_apartment.model != model) return RPC_E_CHANGED_MODE;
  ++t_apartment.joins;
  return S_FALSE;
}

void CoUninitialize() {
  if (t_apartment.joins > 0) --t_apartment.joins;
}

namespace platform {

bool IsComJoined() { return t_apartment.joins > 0; }

void testing::SetComJoinRefused(bool refused) { g_joinRefused.store(refused); }

}  // namespace platform
