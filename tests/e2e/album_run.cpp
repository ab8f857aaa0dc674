#include "album_run.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace e2e {

Picture ReadPng(const std::filesystem::path& path) {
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

std::vector<std::filesystem::path> PngFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

ShellOutcome AlbumRunTest::RunAlbum(const std::filesystem::path& folder, const std::filesystem::path& out) const {
  std::filesystem::create_directories(out / "textures");
  std::filesystem::create_directories(out / "full");
  ShellLaunch launch =
      LaunchOnRoot("/usr/bin/timeout", {"300", PARVELSHELL_PATH, ALBUM_SCRIPT_PATH, folder.string(), out.string()});
  launch.variables = {"VISTOREL_DEBUG_OUTPUT=0"};
  return RunShell(launch);
}

}  // namespace e2e
