// The host shell's service protocol: the reference-counted interfaces that the shell
// and a service module exchange. The operations of each interface stand in the order
// given here; callers on either side reach them by position through the object's
// table of virtual functions, so the order is part of the protocol.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "platform/types.h"

namespace parvel {

// Four-character interface codes: the four bytes, in memory order, spell the name.
constexpr DWORD FourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// First three operations of every host interface.
class IHostUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Nonzero when `code` is answered; the interface is then returned with one
  // reference added.
  virtual BOOL QueryInterface(DWORD code, void** out) = 0;

 protected:
  ~IHostUnknown() = default;
};

// The host interface handed to a service's Init.
class IServiceHost : public IHostUnknown {
 public:
  // The named host service, or null. Borrowed: the caller adds and drops no reference.
  virtual IHostUnknown* GetService(LPCWSTR name) = 0;
  // From now on the host calls `opener` in each script state that opens `name`.
  virtual BOOL RegisterLuaModule(LPCWSTR name, lua_CFunction opener) = 0;
  virtual BOOL UnregisterLuaModule(LPCWSTR name) = 0;

 protected:
  ~IServiceHost() = default;
};

// The host service "ParvelApplication", interface code "PvaP".
class IParvelApplication : public IHostUnknown {
 public:
  static constexpr DWORD kInterfaceCode = FourCC('P', 'v', 'a', 'P');
  // The shell's window, the owner of the programs a service starts.
  virtual HWND GetHostWindow() = 0;
  // 1 while the shell shows landscape.
  virtual int GetOrientation() = 0;

 protected:
  ~IParvelApplication() = default;
};

// The host service "ParvelStore", interface code "PvSP".
class IParvelStore : public IHostUnknown {
 public:
  static constexpr DWORD kInterfaceCode = FourCC('P', 'v', 'S', 'P');
  // Nonzero when the setting was read; `buffer` (capacity `*capacity` units, zeroed by
  // the caller) then holds the value, zero-terminated. `kind` is 1 for the shell's
  // string settings.
  virtual BOOL GetStringSetting(int kind, LPCWSTR name, WCHAR* buffer, DWORD* capacity) = 0;

 protected:
  ~IParvelStore() = default;
};

}  // namespace parvel

namespace parvel {

// The record a service fills in GetServiceInfo. The host owns it; the service writes
// the three names (BSTRs) and the flag, and leaves every other byte as it was.
struct ServiceInfo {
  WCHAR* name;
  WCHAR* firstService;
  WCHAR* secondService;
  BYTE hostReserved[68 - 3 * sizeof(WCHAR*)];
  BYTE flag;
  BYTE hostTail[3];
};
static_assert(offsetof(ServiceInfo, flag) == 68);

// A service module's object, as the shell drives it. A module's one export returns
// it with a reference count of 1.
class IParvelService {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual BOOL QueryInterface(DWORD code, void** out) = 0;
  virtual ~IParvelService() = default;
  virtual BOOL Init(IServiceHost* host) = 0;
  virtual void Deinit() = 0;
  // No name and no work; the service ignores the argument and answers 0.
  virtual int Reserved(void* ignored) = 0;
  virtual BOOL GetServiceInfo(ServiceInfo* info) = 0;
};

// The service module's one export.
using CreateServiceInstanceFn = IParvelService* (*)();

}  // namespace parvel
