// The shell's host services and host interface, as the shell hands them to a
// service's Init: "ParvelApplication", "ParvelStore" and the IServiceHost that
// finds them and keeps the script modules that services register.
#pragma once

#include <lua.hpp>

#include <string_view>

#include "host/ServiceHost.h"
#include "host/services/HostSettings.h"
#include "host/services/RefCounted.h"

namespace parvel {

// "ParvelApplication": the shell's window and its orientation.
class ParvelApplication final : public RefCounted<IParvelApplication, IParvelApplication::kInterfaceCode> {
 public:
  // `settings` outlives the object.
  explicit ParvelApplication(const HostSettings* settings);
  // The window the shell owns; null while it owns none.
  void SetHostWindow(HWND window) { m_Window = window; }
  HWND GetHostWindow() override { return m_Window; }
  // 1 when the setting "Orientation" is "landscape" (or "1"), else 0.
  int GetOrientation() override;

 private:
  const HostSettings* m_Settings;
  HWND m_Window = nullptr;
};

// "ParvelStore": the shell's string settings.
class ParvelStore final : public RefCounted<IParvelStore, IParvelStore::kInterfaceCode> {
 public:
  explicit ParvelStore(const HostSettings* settings);
  // Kind 1 only. False, with the buffer untouched, for another kind, a setting the
  // shell does not have, or a value that does not fit `*capacity` units with its
  // terminator.
  BOOL GetStringSetting(int kind, LPCWSTR name, WCHAR* buffer, DWORD* capacity) override;

 private:
  const HostSettings* m_Settings;
};

class ShellServiceHost final : public RefCounted<IServiceHost, kServiceHostCode> {
 public:
  ShellServiceHost();
  // Adds (or replaces) a named service; the host takes a reference on it. A null
  // service removes the name.
  void SetService(std::u16string_view name, IHostUnknown* service);

  IHostUnknown* GetService(LPCWSTR name) override;
  BOOL RegisterLuaModule(LPCWSTR name, lua_CFunction opener) override;
  BOOL UnregisterLuaModule(LPCWSTR name) override;

  // The opener registered under `name`, or null.
  lua_CFunction FindModule(std::u16string_view name) const;
  // Lets `require` in the state find the registered modules (their openers are
  // called with the module name). The host must outlive the state.
  void InstallModuleSearcher(lua_State* L);

 private:
  ~ShellServiceHost() override;
  struct Tables;
  Tables* m_Tables;
};

// Forwarding forms that tests put between a service and the shell's objects to
// inject failures without mocks: each forwards every call to its target except
// what it was told to refuse.
class ServiceHostWrapper final : public RefCounted<IServiceHost, kServiceHostCode> {
 public:
  explicit ServiceHostWrapper(IServiceHost* target);
  // From now on GetService(name) gives `service` (null: the service is missing).
  void Override(std::u16string_view name, IHostUnknown* service);

  IHostUnknown* GetService(LPCWSTR name) override;
  BOOL RegisterLuaModule(LPCWSTR name, lua_CFunction opener) override;
  BOOL UnregisterLuaModule(LPCWSTR name) override;

 private:
  ~ServiceHostWrapper() override;
  IServiceHost* m_Target;
  struct Overrides;
  Overrides* m_Overrides;
};

class ParvelStoreWrapper final : public RefCounted<IParvelStore, IParvelStore::kInterfaceCode> {
 public:
  explicit ParvelStoreWrapper(IParvelStore* target);
  // From now on the setting cannot be read.
  void Refuse(std::u16string_view name);
  BOOL GetStringSetting(int kind, LPCWSTR name, WCHAR* buffer, DWORD* capacity) override;

 private:
  ~ParvelStoreWrapper() override;
  IParvelStore* m_Target;
  struct Refused;
  Refused* m_Refused;
};

}  // namespace parvel
