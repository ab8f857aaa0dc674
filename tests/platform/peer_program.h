// The platform tests' second program, linked below the test's root.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/root.h"

// Links the peer program in as "\windows\Peer.exe"; false when it cannot be linked.
inline bool InstallPeerProgram() {
  const std::filesystem::path folder = std::filesystem::path(platform::RootDirectory()) / "windows";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::create_symlink(PLATFORM_PEER_PATH, folder / "Peer.exe", error);
  return !error;
}
