#include "shell/siblings/SiblingPrograms.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/root.h"

bool InstallSiblingPrograms() {
  const std::filesystem::path folder = std::filesystem::path(platform::RootDirectory()) / "windows";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  for (const char* name : {"Trawlix.exe", "ZAVAlbum.exe"}) {
    const std::filesystem::path built = std::filesystem::path(VISTOREL_SIBLINGS_DIR) / name;
    const std::filesystem::path installed = folder / name;
    // A link that is right already stays, so that a program of another shell on the
    // root never finds it missing.
    if (std::filesystem::read_symlink(installed, error) == built) continue;
    std::filesystem::remove(installed, error);
    std::filesystem::create_symlink(built, installed, error);
    if (error) return false;
  }
  return true;
}
