// The root directory setting: the folder that stands for the device's file system.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/root.h"

namespace platform {
namespace {

struct RootSetting {
  std::mutex lock;
  std::string path;  // empty until chosen
};

// The function-local static makes the first call construct the setting, even when that call comes
// from another file's static initialiser.
RootSetting& Setting() {
  static RootSetting* setting = new RootSetting;  // outlives every static destructor
  return *setting;
}

// Makes the path absolute and resolves dots by text alone, without following symbolic links:
// "/a/b/../c/" becomes "/a/c". The size test in the loop keeps "/" itself from being trimmed to
// nothing.
std::string Normalised(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::string text = (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string DefaultRoot() {
  const char* configured = std::getenv("VISTOREL_ROOT");
  if (configured && *configured) return configured;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over here, whereas VISTOREL_ROOT may be relative because Normalised
  // resolves it against the working directory.
  if (dataHome && *dataHome == '/') return std::string(dataHome) + "/vistorel";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/vistorel";
  return "/tmp/vistorel-" + std::to_string(getuid());
}

}  // namespace

std::string RootDirectory() {
  RootSetting& setting = Setting();
  std::lock_guard<std::mutex> guard(setting.lock);
  // The default is worked out once, on first use; later changes to the environment have no effect.
  if (setting.path.empty()) {
    setting.path = Normalised(DefaultRoot());
    std::error_code error;
    std::filesystem::create_directories(setting.path, error);
  }
  return setting.path;
}

void SetRootDirectory(const std::string& linuxPath) {
  RootSetting& setting = Setting();
  std::string path = Normalised(linuxPath);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  std::lock_guard<std::mutex> guard(setting.lock);
  setting.path = std::move(path);
}

}  // namespace platform
