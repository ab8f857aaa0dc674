// GetModuleFileNameW: the executable's Linux path written with backslashes.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "module_state.h"
#include "platform/handles.h"
#include "platform/wide.h"

namespace platform {
namespace {

// readlink writes no terminator, so its return value sets the length. A failure gives an empty
// string, which GetModuleFileNameW reports as ERROR_FILE_NOT_FOUND. A path /opt/app comes back as
// \opt\app.
std::u16string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return {};
  path.resize(static_cast<std::size_t>(length));
  std::u16string wide = Utf8ToUtf16(path);
  std::replace(wide.begin(), wide.end(), u'/', u'\\');
  return wide;
}

testing::FileVersion BuildVersion() {
  return {VISTOREL_VERSION_MAJOR, VISTOREL_VERSION_MINOR, VISTOREL_VERSION_PATCH,
          VISTOREL_VERSION_TWEAK};
}

}  // namespace

// The lambda runs once even when threads race to the first call, so no caller sees the state
// before its version is set.
ModuleState& Module() {
  static ModuleState* state = [] {
    auto* fresh = new ModuleState;  // outlives every static destructor
    fresh->version = BuildVersion();
    return fresh;
  }();
  return *state;
}

// Takes the state's lock, which is not recursive, so a caller must not hold it already. An
// override set to an empty string still counts as set.
std::u16string ModuleFileName() {
  ModuleState& state = Module();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.fileNameOverride) return *state.fileNameOverride;
  }
  return ExecutablePath();
}

namespace testing {

void SetModuleFileName(LPCWSTR path) {
  ModuleState& state = Module();
  std::lock_guard<std::mutex> guard(state.lock);
  if (path) {
    state.fileNameOverride = std::u16string(path);
  } else {
    state.fileNameOverride.reset();
  }
}

void FailModuleFileName(bool fail) {
  ModuleState& state = Module();
  std::lock_guard<std::mutex> guard(state.lock);
  state.failFileName = fail;
}

// Null leaves no version at all, whereas ResetModule brings back the one from the build.
void SetModuleVersion(const FileVersion* version) {
  ModuleState& state = Module();
  std::lock_guard<std::mutex> guard(state.lock);
  if (version) {
    state.version = *version;
  } else {
    state.version.reset();
  }
}

void ResetModule() {
  ModuleState& state = Module();
  std::lock_guard<std::mutex> guard(state.lock);
  state.fileNameOverride.reset();
  state.failFileName = false;
  state.version = BuildVersion();
}

}  // namespace testing
}  // namespace platform

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  // Only the null module, meaning the executable itself, is answered.
  if (module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  {
    // The lock is released at the end of this block because ModuleFileName below takes it again.
    platform::ModuleState& state = platform::Module();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.failFileName) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return 0;
    }
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string path = platform::ModuleFileName();
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // One unit is kept for the terminator, and size is at least 1 here. A path of 10 units with size
  // 6 keeps 5, returns 6 and sets ERROR_INSUFFICIENT_BUFFER; with size 11 it fits and returns 10.
  const std::size_t kept = std::min<std::size_t>(path.size(), size - 1);
  std::copy(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(kept), fileName);
  fileName[kept] = 0;
  if (kept < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(kept);
}
