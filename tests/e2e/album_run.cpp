#include "album_run.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

Picture ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    picture.pixels.push_back(static_cast<std::uint16_t>((rgb[i] >> 3) << 11 | (rgb[i + 1] >> 2) << 5 | rgb[i + 2] >> 3));
  return picture;
}

std::vector<fs::path> PngFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool WaitForText(const std::string& path, const std::string& text, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (ReadWholeFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void AlbumRunTest::SetUp() {
  ShellRootTest::SetUp();
  photos_ = fs::path(RootPath()) / "user" / "photos";
  out_ = fs::path(RootPath()) / "user" / "album-out";
}

ShellLaunch AlbumRunTest::AlbumLaunch(const fs::path& folder, int seconds, const fs::path& out) const {
  const fs::path into = out.empty() ? out_ : out;
  fs::create_directories(into / "textures");
  fs::create_directories(into / "full");
  ShellLaunch launch = LaunchOnRoot(PARVELSHELL_PATH, {ALBUM_SCRIPT_PATH, folder.string(), into.string()});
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

ShellOutcome AlbumRunTest::RunAlbumInto(const fs::path& folder, const fs::path& out) const {
  return RunShell(AlbumLaunch(folder, 300, out));
}

}  // namespace e2e
