// The executable's module file name and the version resource of its file.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

using HMODULE = void*;
using HINSTANCE = HMODULE;

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// Writes the executable's path as a device-style path with backslashes
// ("\usr\bin\shell"), cut to `size` - 1 units and terminated. Returns the units
// written, or `size` with ERROR_INSUFFICIENT_BUFFER when the path was cut, or 0 on
// failure. Only the executable is known: a non-null module gives ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// The fixed part of a version resource, as VerQueryValueW returns it for "\".
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
constexpr DWORD VFT_APP = 1;

// The executable (the file that GetModuleFileNameW names) carries a version
// resource with the build's version; any other file has none
// (ERROR_RESOURCE_TYPE_NOT_FOUND). The size is 0 when there is no resource.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
// Copies the resource into `data` of `length` bytes; FALSE when there is none or it
// does not fit (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// Finds a value in a resource read by GetFileVersionInfoW. Only the root block "\"
// (the VS_FIXEDFILEINFO) is held; every other name gives FALSE.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace platform::testing {

struct FileVersion {
  WORD major;
  WORD minor;
  WORD build;
  WORD revision;
};

// Makes GetModuleFileNameW report `path` (null: the executable's own path again).
void SetModuleFileName(LPCWSTR path);
// Makes GetModuleFileNameW fail (ERROR_INVALID_FUNCTION) while `fail` holds.
void FailModuleFileName(bool fail);
// Gives the executable the version `version`, or no version resource when null.
void SetModuleVersion(const FileVersion* version);
// The executable's own path, working, with the build's version.
void ResetModule();

}  // namespace platform::testing

#pragma GCC visibility pop
