// What the module functions report: the executable's path, or the name and version
// a test has set in its place.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/module.h"

namespace platform {

struct ModuleState {
  std::mutex lock;
  std::optional<std::u16string> fileNameOverride;
  bool failFileName = false;
  std::optional<testing::FileVersion> version;
};

ModuleState& Module();

// The module file name as GetModuleFileNameW reports it, ignoring the failure hook.
std::u16string ModuleFileName();

}  // namespace platform
