// Renders every picture of a folder to textures of several sizes (and at its own size,
// up to 512 a side) and writes each as raw RGB565 words, so that two builds of the kit
// can be compared channel by channel:
//
//   texture_dump_bench dump PICTURE_DIR OUT_DIR
//   texture_dump_bench compare DIR_A DIR_B
//
// compare prints, per file, the largest difference of each channel in its own steps
// (red and blue of 31, green of 63) and the share of pixels that differ.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "caps/caps.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The extension alone decides, after lower-casing, so IMG.JPG counts as JPEG; 0 marks a file that
// Dump passes over.
int FormatOf(const fs::path& path) {
  std::string ext = path.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 can become.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".jpg" || ext == ".jpeg") return CAPS_FORMAT_JPEG;
  if (ext == ".png") return CAPS_FORMAT_PNG;
  if (ext == ".gif") return CAPS_FORMAT_GIF;
  if (ext == ".bmp") return CAPS_FORMAT_BMP;
  if (ext == ".tif") return CAPS_FORMAT_TIFF;
  return 0;
}

int Dump(const fs::path& pictures, const fs::path& out) {
  fs::create_directories(out);
  for (const auto& entry : fs::directory_iterator(pictures)) {
    int format = FormatOf(entry.path());
    if (!format) continue;
    std::vector<std::uint8_t> bytes = ReadAll(entry.path());
    // The buffer only points into bytes, which stays in scope until after CapsSessionDestroy, so
    // the session has its source for every render.
    CapsBuffer source{static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    CapsSession* session = nullptr;
    if (CapsSessionCreateFromBuffer(&source, format, &session) != CERR_OK) continue;
    std::int32_t width = 0, height = 0;
    CapsSessionGetSourceSize(session, &width, &height);
    // One session renders every size in turn. 256 x 256 is square, 512 x 256 and 128 x 256 change
    // the aspect ratio, and 97 x 61 has odd sides.
    std::vector<std::pair<int, int>> sizes = {{256, 256}, {512, 256}, {128, 256}, {97, 61}};
    if (width <= 512 && height <= 512) sizes.push_back({width, height});
    for (auto [w, h] : sizes) {
      // Rows are packed at two bytes a pixel with no padding, matching the stride of w * 2: 97 x
      // 61 gives rows of 194 bytes and 11834 in all.
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * 2 * h);
      CapsBuffer target{static_cast<std::uint32_t>(pixels.size()), pixels.data()};
      CapsRawImage image{&target, w, h, w * 2, CAPS_COLOUR_RGB565};
      // A size that fails leaves no file, and the remaining sizes are still tried.
      if (CapsSessionRenderToRawImage(session, &image, 1, nullptr) != CERR_OK) continue;
      // Picture name and size together form the file name, which is the key Compare uses to pair
      // two folders.
      std::string name = entry.path().filename().string() + "_" + std::to_string(w) + "x" + std::to_string(h) + ".raw";
      std::ofstream(out / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    CapsSessionDestroy(session);
  }
  return 0;
}

int Compare(const fs::path& a, const fs::path& b) {
  int worst[3] = {0, 0, 0};
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(a)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting keeps the report's lines in the same order from run to
  // run.
  std::sort(names.begin(), names.end());
  for (const fs::path& name : names) {
    std::vector<std::uint8_t> first = ReadAll(a / name), second = ReadAll(b / name);
    // A file that can't be opened reads as empty, so a name absent from b fails the size test;
    // first.empty() also catches a pair of empty files.
    if (first.size() != second.size() || first.empty()) {
      std::printf("%-48s missing or of another size\n", name.c_str());
      continue;
    }
    int largest[3] = {0, 0, 0};
    std::size_t differing = 0, pixels = first.size() / 2;
    for (std::size_t i = 0; i < pixels; ++i) {
      // Words are assembled low byte first: bytes 00 F8 become 0xF800, pure red.
      unsigned x = first[2 * i] | first[2 * i + 1] << 8, y = second[2 * i] | second[2 * i + 1] << 8;
      if (x != y) ++differing;
      // Channels are split before subtracting, so each difference is in that channel's own steps:
      // 0xFFFF against 0xF7DE is 31-30, 63-62 and 31-30, one step each.
      int channels[3][2] = {{int(x >> 11), int(y >> 11)}, {int(x >> 5 & 63), int(y >> 5 & 63)}, {int(x & 31), int(y & 31)}};
      for (int c = 0; c < 3; ++c) largest[c] = std::max(largest[c], std::abs(channels[c][0] - channels[c][1]));
    }
    for (int c = 0; c < 3; ++c) worst[c] = std::max(worst[c], largest[c]);
    std::printf("%-48s largest difference R %d G %d B %d, pixels differing %.3f%%\n", name.c_str(), largest[0],
                largest[1], largest[2], 100.0 * differing / pixels);
  }
  std::printf("overall largest difference R %d/31 G %d/63 B %d/31\n", worst[0], worst[1], worst[2]);
  // The status is 0 whether or not pixels differ; the result is in the printed text.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "dump") return Dump(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "compare") return Compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s dump PICTURE_DIR OUT_DIR | compare DIR_A DIR_B\n", argv[0]);
  return 2;
}
