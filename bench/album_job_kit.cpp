// album_job_kit FOLDER [COUNT]: the floor of the main job's window. Renders the
// textures of the first COUNT (13) pictures of the folder, in the scanner's order,
// with the imaging kit alone, and prints the time to the first and to the last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/kit_texture.h"
#include "platform/root.h"
#include "platform/wide.h"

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
  if (files.size() > count) files.resize(count);
  // The whole file system as the root, so that a Linux path is a device path.
  platform::SetRootDirectory("/");
  const auto start = std::chrono::steady_clock::now();
  double first = -1;
  std::size_t rendered = 0;
  for (const std::string& file : files) {
    std::u16string path = platform::Utf8ToUtf16(file);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    if (e2e::KitTexture(path).width > 0) ++rendered;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (first < 0) first = ms;
  }
  const double all = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("kit alone: first texture after %.0f ms, %zu of %zu textures after %.0f ms\n", first, rendered,
              files.size(), all);
  return 0;
}
