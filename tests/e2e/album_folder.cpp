/*
 * Fills folders with pictures, clips and deliberately broken files for end-to-end runs. Images are
 * drawn and encoded in memory, then stored one by one, and a writer returns false as soon as a
 * file cannot be written. The lists of expected names are kept apart from the code that writes the
 * files, so the two must be changed together.
 */
#include "album_folder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/test_images.h"
#include "support/test_video.h"

namespace e2e {
namespace {

using test_images::Bytes;
using test_images::Image;
using test_images::Rgb;

// A sky-to-ground gradient with a sun: something a person recognises in a texture,
// and that shows a wrong turn or crop at once.
Image Scene(std::uint32_t width, std::uint32_t height, Rgb sun) {
  return test_images::Filled(width, height, [=](std::uint32_t x, std::uint32_t y) {
    // The sun sits at 70% of the width and 30% of the height, with a radius of 15% of the shorter
    // side: at 1600 x 1200 that is centre (1120, 360) and radius 180. Being off centre both ways,
    // it shows a turn or a mirror image.
    const double dx = x - width * 0.7, dy = y - height * 0.3, r = std::min(width, height) * 0.15;
    if (dx * dx + dy * dy < r * r) return sun;
    const bool ground = y > height * 2 / 3;
    // y is below height, so shade is at most 254 and the sums below fit in a byte: 120 + 63 = 183
    // and 100 + 84 = 184.
    const auto shade = static_cast<std::uint8_t>(255 * y / height);
    return ground ? Rgb{40, static_cast<std::uint8_t>(120 + shade / 4), 40}
                  : Rgb{static_cast<std::uint8_t>(shade / 2), static_cast<std::uint8_t>(100 + shade / 3), 230};
  });
}

// Replaces an existing file. A failed open leaves the stream in a failed state, so the write does
// nothing and the result is false. Empty input still creates a file, which the empty-file case
// relies on.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// A JPEG whose frame header is cut short and followed by noise.
Bytes DamagedJpeg() {
  Bytes damaged = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08};
  // The noise is the same on every run: only the low byte of i * 37 is kept, so i = 7 gives 259 -
  // 256 = 3.
  for (int i = 0; i < 400; ++i) damaged.push_back(static_cast<std::uint8_t>(i * 37));
  return damaged;
}

Bytes TextBytes() {
  const std::string text = "Shopping list: bread, milk.\n";
  return Bytes(text.begin(), text.end());
}

// A short video whose frames a person tells apart.
bool WriteClip(const std::filesystem::path& path, int width, int height, int frames) {
  return WriteTestVideo(path.string(), width, height, frames, 15, [=](int index, int x, int y) {
    // Red identifies the frame and stays distinct for 32 frames: index 29 gives 232, while index
    // 32 would wrap to 0 and look like the first frame.
    return TestRgb{static_cast<std::uint8_t>(index * 8), static_cast<std::uint8_t>(x * 255 / width),
                   static_cast<std::uint8_t>(y * 255 / height)};
  });
}

}  // namespace

const std::vector<AlbumFile>& AlbumFiles() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<AlbumFile> files = {
      {"01-baseline.jpg", true, false},      {"02-progressive.jpg", true, false}, {"03-turned.jpg", true, false},
      {"04-damaged.jpg", false, false},      {"04-picture.png", true, false},     {"05-picture.gif", true, false},
      {"06-picture.bmp", true, false},       {"07-picture.tif", true, false},     {"08-clip.mp4", true, true},
      {"10-not-an-image.png", false, false},
  };
  return files;
}

bool WriteAlbumFolder(const std::string& folderPath) {
  namespace ti = test_images;
  const std::filesystem::path folder(folderPath);
  std::error_code error;
  // The error_code form does not throw, and an existing folder is no error. If the folder could
  // not be made, the first WriteFile fails and reports it.
  std::filesystem::create_directories(folder, error);
  const Rgb yellow{250, 220, 40};
  // Stored landscape, shown portrait: Exif orientation 6 turns it a quarter clockwise.
  const Bytes turned = ti::JpegWithExif(Scene(1600, 1200, Rgb{230, 60, 40}), ti::MakeExif(6));
  const bool written =
      WriteFile(folder / "01-baseline.jpg", ti::EncodeJpeg(Scene(1600, 1200, yellow))) &&
      WriteFile(folder / "02-progressive.jpg",
                ti::EncodeJpeg(Scene(1200, 1600, yellow), ti::With<ti::JpegOptions>([](auto& o) { o.progressive = true; }))) &&
      WriteFile(folder / "03-turned.jpg", turned) &&
      WriteFile(folder / "04-picture.png", ti::EncodePng(Scene(800, 600, Rgb{255, 255, 255}))) &&
      WriteFile(folder / "05-picture.gif",
                ti::EncodeGif(ti::Bands(640, 480, {ti::kRed, ti::kGreen, ti::kBlue, ti::kYellow, ti::kCyan}))) &&
      WriteFile(folder / "06-picture.bmp", ti::EncodeBmp(Scene(640, 480, ti::kMagenta))) &&
      WriteFile(folder / "07-picture.tif", ti::EncodeTiff(Scene(640, 480, ti::kCyan))) &&
      WriteFile(folder / "04-damaged.jpg", DamagedJpeg()) && WriteFile(folder / "10-not-an-image.png", TextBytes());
  return written && WriteClip(folder / "08-clip.mp4", 320, 240, 30);
}

// The order matters: WriteWalkFolder pairs entry i with element i of its own array of contents, so
// a new entry needs its bytes at the same position there.
const std::vector<BrokenFile>& WalkBrokenFiles() {
  static const std::vector<BrokenFile> files = {
      {"b1-damaged.jpg", "damaged data"},
      {"b3-empty.jpg", "empty file"},
      {"b5-not-a-picture.png", "not a picture the album reads"},
      {"b7-too-large.png", "too large"},
  };
  return files;
}

bool WriteWalkFolder(const std::string& folderPath) {
  const std::filesystem::path folder(folderPath);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto photo = [](int i) {
    const auto shade = static_cast<std::uint8_t>(i * 255 / kWalkPhotos);
    return test_images::EncodeJpeg(Scene(96, 72, Rgb{250, shade, 40}));
  };
  bool written = true;
  for (int i = 0; i < kWalkPhotos && written; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%02d.jpg", i);
    written = WriteFile(folder / name, photo(i));
  }
  // A header that claims more pixels than the kit takes.
  Bytes tooLarge = test_images::EncodePng(Scene(32, 24, Rgb{255, 255, 255}));
  // 70000 x 70000 is 4,900,000,000 pixels, more than 32 bits can count, although the picture
  // encoded here is only 32 x 24.
  test_images::SetPngSize(tooLarge, 70000, 70000);
  // In the order of WalkBrokenFiles().
  const Bytes broken[] = {DamagedJpeg(), Bytes(), TextBytes(), tooLarge};
  for (std::size_t i = 0; i < WalkBrokenFiles().size() && written; ++i) {
    char name[32];
    // The good photos are numbered b2, b4, b6 and b8, so in name order each one follows a broken
    // file and shows whether a walk gets past it.
    std::snprintf(name, sizeof name, "b%zu-photo.jpg", 2 * i + 2);
    written = WriteFile(folder / WalkBrokenFiles()[i].name, broken[i]) && WriteFile(folder / name, photo(i));
  }
  return written && WriteClip(folder / "c-clip.mp4", 160, 120, 10) &&
         WriteFile(folder / kWalkUtf8Name, test_images::EncodeJpeg(Scene(120, 90, Rgb{230, 60, 40})));
}

bool WritePhotos(const std::string& folderPath, int count) {
  const std::filesystem::path folder(folderPath);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Encoded once, since all the files share the same contents and count may be large.
  const Bytes photo = test_images::EncodeJpeg(Scene(16, 12, Rgb{250, 220, 40}));
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Four digits keep name order equal to number order up to 9999; 10000.jpg would sort before
    // 1001.jpg.
    std::snprintf(name, sizeof name, "%04d.jpg", i);
    if (!WriteFile(folder / name, photo)) return false;
  }
  return true;
}

}  // namespace e2e
