// The version resource of the executable: a VS_FIXEDFILEINFO behind a marker word.
#include <cstring>
#include <string>

#include "module_state.h"
#include "platform/handles.h"
#include "platform/wide.h"

namespace platform {
namespace {

constexpr DWORD kVersionBlockMagic = 0x52455653u;  // "SVER"

// What GetFileVersionInfoW copies out and VerQueryValueW reads back; the marker lets the latter
// refuse a buffer that was not filled here.
struct VersionBlock {
  DWORD magic;
  VS_FIXEDFILEINFO fixed;
};

// The executable's version when `fileName` names the executable.
bool VersionOf(LPCWSTR fileName, testing::FileVersion* version) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::u16string moduleName = ModuleFileName();
  ModuleState& state = Module();
  std::lock_guard<std::mutex> guard(state.lock);
  // The whole name is compared, ignoring case, so another spelling of the executable's path counts
  // as a different file. An executable without a recorded version fails the same way.
  if (moduleName.empty() || _wcsicmp(fileName, moduleName.c_str()) != 0 || !state.version) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  *version = *state.version;
  return true;
}

VersionBlock MakeBlock(const testing::FileVersion& version) {
  // Value-initialised, so the fields not set below are zero.
  VersionBlock block{};
  block.magic = kVersionBlockMagic;
  block.fixed.dwSignature = VS_FFI_SIGNATURE;
  block.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  block.fixed.dwFileVersionMS = (DWORD{version.major} << 16) | version.minor;
  block.fixed.dwFileVersionLS = (DWORD{version.build} << 16) | version.revision;
  block.fixed.dwProductVersionMS = block.fixed.dwFileVersionMS;
  block.fixed.dwProductVersionLS = block.fixed.dwFileVersionLS;
  block.fixed.dwFileType = VFT_APP;
  return block;
}

}  // namespace
}  // namespace platform

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle) {
  if (handle) *handle = 0;
  platform::testing::FileVersion version{};
  // 0 is the failure answer; VersionOf has already set the last error.
  if (!platform::VersionOf(fileName, &version)) return 0;
  return sizeof(platform::VersionBlock);
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  platform::testing::FileVersion version{};
  if (!platform::VersionOf(fileName, &version)) return FALSE;
  // Checked after the name, so an unknown file reports ERROR_RESOURCE_TYPE_NOT_FOUND even when the
  // buffer is null or short.
  if (!data || length < sizeof(platform::VersionBlock)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const platform::VersionBlock block = platform::MakeBlock(version);
  std::memcpy(data, &block, sizeof block);
  return TRUE;
}

// Answers the root query alone and returns a pointer into the caller's block, not a copy, so the
// block must outlive any use of `*buffer`.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer || !length) return FALSE;
  DWORD magic = 0;
  std::memcpy(&magic, block, sizeof magic);
  if (magic != platform::kVersionBlockMagic || std::u16string_view(subBlock) != u"\\") return FALSE;
  auto* versionBlock = static_cast<const platform::VersionBlock*>(block);
  *buffer = const_cast<VS_FIXEDFILEINFO*>(&versionBlock->fixed);
  *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
