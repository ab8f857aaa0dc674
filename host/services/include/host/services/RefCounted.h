// The reference counting of the host's service objects: made with one reference,
// deleted by the Release that drops the last.
#pragma once

#include <atomic>

#include "host/ServiceHost.h"

namespace parvel {

template <class Interface, DWORD Code>
class RefCounted : public Interface {
 public:
  static constexpr DWORD kCode = Code;

  ULONG AddRef() override { return m_Count.fetch_add(1) + 1; }
  ULONG Release() override {
    const ULONG count = m_Count.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
  }
  BOOL QueryInterface(DWORD code, void** out) override {
    if (code != Code || !out) return FALSE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return TRUE;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  std::atomic<ULONG> m_Count{1};
};

inline constexpr DWORD kServiceHostCode = FourCC('P', 'v', 'S', 'H');

}  // namespace parvel
