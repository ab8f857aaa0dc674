// COM objects of this process: GUIDs, the IUnknown and IDispatch interfaces, and the
// class table behind CoCreateInstance. Every class is an in-process server of the
// platform whose code lives in a shared library of its own beside libplatform.so,
// loaded when the class is first created; CLSID_GetThumbnail (video_thumbnailer.h),
// served by libvideothumbnailer.so, is one.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/com.h"
#include "platform/types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

using LCID = DWORD;
using DISPID = LONG;

// Server contexts that CoCreateInstance accepts; only in-process servers exist here.
enum : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
};

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// A Win32 error code as an HRESULT of the Win32 facility; ERROR_SUCCESS stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == ERROR_SUCCESS ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The three first slots of every COM interface. Objects are destroyed by their last
// Release, never through an interface pointer.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The four automation slots that a dual interface carries after IUnknown's. This
// platform has no type libraries: its objects answer them with E_NOTIMPL, and callers
// use the interfaces' own methods. The automation records are passed untyped.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID reserved, LPWSTR* names, UINT nameCount, LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags, void* parameters, void* result,
                         void* exception, UINT* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

// Creates an object of the class `clsid` and returns its interface `iid` in *object
// (null on failure): E_POINTER without `object`, REGDB_E_CLASSNOTREG for a class that
// is not in the table, CO_E_NOTINITIALIZED on a thread that has not joined COM,
// CLASS_E_NOAGGREGATION with an outer object, REGDB_E_CLASSNOTREG for a context
// without CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG as well when the class's server
// library cannot be loaded or lacks its factory (with a line of debug output that
// tells why; the next creation tries again), else the class's own result
// (E_NOINTERFACE for an interface the object does not have).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

namespace platform::testing {

// Makes every later creation of `clsid` fail with `result`; S_OK lets them succeed again.
void SetComCreationFailure(REFCLSID clsid, HRESULT result);
// Makes later creations of `clsid` load its server from `fileName` (a path, or a file
// name in libplatform.so's folder); null names the class's own server again. A server
// loaded before stays loaded, and its objects stay valid.
void SetComServerLibrary(REFCLSID clsid, const char* fileName);
// The number of CoCreateInstance calls for `clsid` in this process, failed ones included.
unsigned ComCreationAttempts(REFCLSID clsid);

}  // namespace platform::testing

#pragma GCC visibility pop
