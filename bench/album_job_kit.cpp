// album_job_kit FOLDER [COUNT]: the floor of the main job. Renders the textures of the
// first COUNT (13) pictures of the folder, in the scanner's order, with the imaging kit
// alone, and prints the time to the first and to the last. Then, per picture of the
// whole folder, what the job does for an item with the kit alone: the texture decode,
// the whole-picture decode, and the two PNG files (the texture, and the whole picture
// at the size the album shows it), with the files' sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/kit_texture.h"
#include "host/dravik/Image.h"
#include "platform/root.h"
#include "platform/wide.h"
#include "shell/tools/ImageFiles.h"
#include "shell/tools/ImageResize.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::u16string DevicePath(const std::string& file) {
  std::u16string path = platform::Utf8ToUtf16(file);
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

bool IsVideo(const std::string& file) {
  std::string lower = file;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* extension : {".mp4", ".3gp", ".avi", ".wmv", ".asf", ".mov"})
    if (lower.size() > std::string(extension).size() &&
        lower.compare(lower.size() - std::string(extension).size(), std::string::npos, extension) == 0)
      return true;
  return false;
}

// The whole picture's size on an 800x480 screen: fitted, never enlarged, long side across.
void ShownSize(int width, int height, int* shownWidth, int* shownHeight) {
  const int longSide = std::max(width, height), shortSide = std::min(width, height);
  const double scale = std::min({1.0, 800.0 / longSide, 480.0 / shortSide});
  *shownWidth = std::max(1, static_cast<int>(longSide * scale));
  *shownHeight = std::max(1, static_cast<int>(shortSide * scale));
}

// Writes the picture as a PNG file, resized first when asked; the time of each, and
// the file's size.
double WritePng(const e2e::Picture& picture, int width, int height, const std::string& path, double* resizeMs,
                long long* bytes) {
  dravik::Image image;
  if (!image.LoadPixels(picture.width, picture.height, picture.pixels.data())) return 0;
  auto start = Clock::now();
  dravik::Image resized;
  const dravik::Image* written = &image;
  if (width != picture.width || height != picture.height) {
    if (!shell::ResizeImage(image, width, height, &resized)) return 0;
    written = &resized;
  }
  *resizeMs += MsSince(start);
  start = Clock::now();
  shell::WritePngFile(*written, path.c_str());
  const double ms = MsSince(start);
  std::error_code error;
  *bytes += static_cast<long long>(std::filesystem::file_size(path, error));
  return ms;
}

// Per item, what the job does with the kit alone, and the totals.
void PrintItemCosts(const std::vector<std::string>& files) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "album_job_kit_png";
  std::filesystem::create_directories(out);
  double texture = 0, whole = 0, resize = 0, png = 0;
  long long bytes = 0;
  int items = 0;
  for (const std::string& file : files) {
    const std::u16string path = DevicePath(file);
    auto start = Clock::now();
    const e2e::Picture tex = e2e::KitTexture(path);
    const double textureMs = MsSince(start);
    if (tex.width <= 0) continue;
    e2e::Picture full;
    double wholeMs = 0;
    if (!IsVideo(file)) {
      start = Clock::now();
      full = e2e::KitWholePicture(path);
      wholeMs = MsSince(start);
    }
    long long itemBytes = 0;
    double resizeMs = 0;
    double pngMs = WritePng(tex, tex.width, tex.height, (out / "texture.png").string(), &resizeMs, &itemBytes);
    if (full.width > 0) {
      int w = 0, h = 0;
      ShownSize(full.sourceWidth, full.sourceHeight, &w, &h);
      pngMs += WritePng(full, w, h, (out / "full.png").string(), &resizeMs, &itemBytes);
    }
    std::printf("  kit item %s: texture %.1f ms, whole picture %.1f ms, resize %.1f ms, PNG writing %.1f ms (%lld bytes)\n",
                std::filesystem::path(file).filename().c_str(), textureMs, wholeMs, resizeMs, pngMs, itemBytes);
    texture += textureMs;
    whole += wholeMs;
    resize += resizeMs;
    png += pngMs;
    bytes += itemBytes;
    ++items;
  }
  std::filesystem::remove_all(out);
  if (items == 0) return;
  std::printf("kit per item (mean of %d): texture %.1f ms, whole picture %.1f ms, decode floor %.1f ms, "
              "resize %.1f ms, PNG writing %.1f ms (%lld bytes)\n",
              items, texture / items, whole / items, (texture + whole) / items, resize / items, png / items,
              bytes / items);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [COUNT]\n", argv[0]);
    return 2;
  }
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 13;
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::absolute(argv[1]), error))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  });
  // The whole file system as the root, so that a Linux path is a device path.
  platform::SetRootDirectory("/");
  const std::vector<std::string> window(files.begin(), files.begin() + std::min(count, files.size()));
  const auto start = Clock::now();
  double first = -1;
  std::size_t rendered = 0;
  for (const std::string& file : window) {
    if (e2e::KitTexture(DevicePath(file)).width > 0) ++rendered;
    if (first < 0) first = MsSince(start);
  }
  const double all = MsSince(start);
  std::printf("kit alone: first texture after %.0f ms, %zu of %zu textures after %.0f ms\n", first, rendered,
              window.size(), all);
  PrintItemCosts(files);
  return 0;
}
