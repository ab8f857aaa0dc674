// The pictures the main job writes, as a person looks at them: each folder's own
// pictures, whole pictures without blocks, contact-sheet cells at the aspect of what
// they show, and labels drawn character by character.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "album_run.h"
#include "support/test_images.h"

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

  const ShellOutcome one = RunAlbum(first, out_ / "first");
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  const ShellOutcome two = RunAlbum(second, out_ / "second");
  ASSERT_EQ(two.status, 0) << two.out << two.err;

  const Picture texture = OnlyPngIn(out_ / "second" / "textures");
  ASSERT_GT(texture.width, 0);
  const std::uint16_t centre = texture.pixels[static_cast<std::size_t>(texture.height / 2) * texture.width + texture.width / 2];
  EXPECT_LT(centre >> 11, 8) << "red of the second folder's texture, 0x" << std::hex << centre;
  EXPECT_GT(centre & 0x1F, 24) << "blue of the second folder's texture, 0x" << std::hex << centre;
  const Picture whole = OnlyPngIn(out_ / "second" / "full");
  EXPECT_LT(whole.width, whole.height) << "the second folder's picture is a portrait";
}

}  // namespace
