// The pictures the main job writes, as a person looks at them: each folder's own
// pictures, contact-sheet cells at the aspect of what they show, and labels drawn
// character by character.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "album_run.h"
#include "support/test_images.h"
#include "support/test_video.h"

namespace {

namespace fs = std::filesystem;
using e2e::Picture;
using e2e::PngFilesIn;
using e2e::ReadPng;
using test_images::Rgb;

bool WriteBytes(const fs::path& path, const test_images::Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// The only PNG file directly in `folder`; an empty picture, and a failure, otherwise.
Picture OnlyPngIn(const fs::path& folder) {
  const std::vector<fs::path> files = PngFilesIn(folder);
  EXPECT_EQ(files.size(), 1u) << folder;
  return files.size() == 1 ? ReadPng(files[0]) : Picture{};
}

// The contact sheet's cells: 8 pixels of padding around a box of 256, rows of six, and
// under the box two label lines of 5 x 7 glyphs in cells 6 pixels wide, 10 apart.
constexpr int kCellWidth = 272, kCellPadding = 8, kBox = 256;
constexpr int kGlyphCell = 6, kGlyphRows = 7, kSecondLineTop = kCellPadding + kBox + 3 + 10;
constexpr std::uint16_t kTextColour = 0xFFFF;

// A yellow disc on blue, the disc's diameter 5/9 of the shorter side, at the centre.
bool InDisc(int x, int y, int width, int height) {
  const double r = std::min(width, height) * 5.0 / 18, dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
  return dx * dx + dy * dy < r * r;
}
constexpr Rgb kDisc{250, 230, 20}, kSky{20, 40, 200};

// The width and height of the yellow pixels in the box of cell `index` of the first row.
std::pair<int, int> DiscSizeInCell(const Picture& sheet, int index) {
  int left = kBox, right = -1, top = kBox, bottom = -1;
  for (int y = 0; y < kBox; ++y)
    for (int x = 0; x < kBox; ++x) {
      const std::uint16_t pixel =
          sheet.pixels[static_cast<std::size_t>(kCellPadding + y) * sheet.width + index * kCellWidth + kCellPadding + x];
      if ((pixel >> 11) > 24 && (pixel >> 5 & 0x3F) > 48 && (pixel & 0x1F) < 10) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  return {right - left + 1, bottom - top + 1};
}

class AlbumPicturesTest : public e2e::AlbumRunTest {};

TEST_F(AlbumPicturesTest, AFolderWithTheSameNamesAndTimesAsAnEarlierOneShowsItsOwnPictures) {
  // Two folders called "photos", each with a "picture.jpg" of the same time: a yellow
  // landscape in the first, a blue portrait in the second.
  const fs::path first = fs::path(RootPath()) / "user" / "first" / "photos";
  const fs::path second = fs::path(RootPath()) / "user" / "second" / "photos";
  const auto flat = [](std::uint32_t w, std::uint32_t h, Rgb colour) {
    return test_images::EncodeJpeg(test_images::Filled(w, h, [=](std::uint32_t, std::uint32_t) { return colour; }));
  };
  ASSERT_TRUE(WriteBytes(first / "picture.jpg", flat(1600, 1200, Rgb{240, 220, 20})));
  ASSERT_TRUE(WriteBytes(second / "picture.jpg", flat(1200, 1600, Rgb{20, 40, 230})));
  const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(first / "picture.jpg", time);
  fs::last_write_time(second / "picture.jpg", time);

  const ShellOutcome one = RunAlbumInto(first, out_ / "first");
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  const ShellOutcome two = RunAlbumInto(second, out_ / "second");
  ASSERT_EQ(two.status, 0) << two.out << two.err;

  const Picture texture = OnlyPngIn(out_ / "second" / "textures");
  ASSERT_GT(texture.width, 0);
  const std::uint16_t centre = texture.pixels[static_cast<std::size_t>(texture.height / 2) * texture.width + texture.width / 2];
  EXPECT_LT(centre >> 11, 8) << "red of the second folder's texture, 0x" << std::hex << centre;
  EXPECT_GT(centre & 0x1F, 24) << "blue of the second folder's texture, 0x" << std::hex << centre;
  const Picture whole = OnlyPngIn(out_ / "second" / "full");
  EXPECT_LT(whole.width, whole.height) << "the second folder's picture is a portrait";
}

TEST_F(AlbumPicturesTest, ACircleStaysRoundOnTheContactSheet) {
  // A 16:10 photo, whose texture shows its 4:3 crop, and a 16:9 video.
  ASSERT_TRUE(WriteBytes(photos_ / "a-photo.jpg", test_images::EncodeJpeg(test_images::Filled(1920, 1200, [](std::uint32_t x, std::uint32_t y) {
                           return InDisc(static_cast<int>(x), static_cast<int>(y), 1920, 1200) ? kDisc : kSky;
                         }))));
  ASSERT_TRUE(WriteTestVideo((photos_ / "b-video.mp4").string(), 320, 180, 5, 5, [](int, int x, int y) {
    const Rgb c = InDisc(x, y, 320, 180) ? kDisc : kSky;
    return TestRgb{c.r, c.g, c.b};
  }));
  const ShellOutcome outcome = RunAlbum(photos_);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;

  const Picture sheet = OnlyPngIn(out_);
  ASSERT_GE(sheet.width, 2 * kCellWidth);
  for (int cell : {0, 1}) {
    const auto [width, height] = DiscSizeInCell(sheet, cell);
    EXPECT_GT(width, 40) << "cell " << cell;
    EXPECT_NEAR(width, height, 3) << "cell " << cell << ": the disc is " << width << " x " << height;
  }
}

TEST_F(AlbumPicturesTest, ALabelDrawsOneGlyphACharacter) {
  const std::string name = "\u00E9t\u00E9 \u00E0 Z\u00FCrich \u2014 caf\u00E9.jpg";  // été à Zürich — café.jpg
  const std::u32string characters = U"\u00E9t\u00E9 \u00E0 Z\u00FCrich \u2014 caf\u00E9.jpg";
  ASSERT_TRUE(WriteBytes(photos_ / name, test_images::EncodeJpeg(test_images::Quadrants(640, 480))));
  const ShellOutcome outcome = RunAlbum(photos_);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const Picture sheet = OnlyPngIn(out_);
  ASSERT_EQ(sheet.width, kCellWidth);

  // The lit pixels of glyph cell `k` of the second label line, column by column.
  const auto glyph = [&](int k) {
    std::vector<bool> lit;
    for (int x = kCellPadding + k * kGlyphCell; x < kCellPadding + (k + 1) * kGlyphCell && x < sheet.width; ++x)
      for (int y = kSecondLineTop; y < kSecondLineTop + kGlyphRows; ++y)
        lit.push_back(sheet.pixels[static_cast<std::size_t>(y) * sheet.width + x] == kTextColour);
    return lit;
  };
  const auto anyLit = [](const std::vector<bool>& lit) { return std::find(lit.begin(), lit.end(), true) != lit.end(); };
  const int cells = (kCellWidth - kCellPadding) / kGlyphCell;
  for (int k = 0; k < cells; ++k) {
    const bool drawn = k < static_cast<int>(characters.size()) && characters[k] != U' ';
    EXPECT_EQ(anyLit(glyph(k)), drawn) << "glyph cell " << k;
  }
  // A letter with a diacritic draws as its base letter: the "\u00E0" as the "a" of "caf".
  EXPECT_EQ(glyph(4), glyph(16));
}

}  // namespace
