#include "album_run.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

void AlbumRunTest::SetUp() {
  ShellRootTest::SetUp();
  photos_ = fs::path(RootPath()) / "user" / "photos";
  out_ = fs::path(RootPath()) / "user" / "album-out";
}

ShellLaunch AlbumRunTest::AlbumLaunch(const fs::path& folder, int seconds) const {
  fs::create_directories(out_ / "textures");
  fs::create_directories(out_ / "full");
  ShellLaunch launch = LaunchOnRoot(PARVELSHELL_PATH, {ALBUM_SCRIPT_PATH, folder.string(), out_.string()});
  if (seconds > 0) {
    // The shell takes its first SIGTERM as the script's to notice: the kill that
    // follows ends a shell that does not end on it.
    launch.arguments.insert(launch.arguments.begin(), {"-k", "5", std::to_string(seconds), launch.program});
    launch.program = "/usr/bin/timeout";
  }
  launch.variables = {"VISTOREL_DEBUG_OUTPUT=0"};
  return launch;
}

ShellOutcome AlbumRunTest::RunAlbum(const fs::path& folder, int seconds) const {
  return RunShell(AlbumLaunch(folder, seconds));
}

bool WaitForText(const std::string& path, const std::string& text, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (ReadWholeFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
