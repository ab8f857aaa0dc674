// The main job end to end: the real shell program runs the album script kept in the
// project over a folder of generated photos and videos, on a fresh root, with the
// real scanner program, and writes pictures a person can look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "album_folder.h"
#include "album_run.h"
#include "kit_texture.h"
#include "platform/wide.h"
#include "platform/windows.h"
#include "shell/siblings/ScanFolder.h"
#include "support/generous_wait.h"

namespace {

namespace fs = std::filesystem;
using e2e::KitTexture;
using e2e::Picture;
using e2e::ReadPng;

// The mean and the largest difference of two pictures, in 8-bit steps per channel.
struct Difference {
  double mean = 0;
  int largest = 0;
};
Difference Compare(const Picture& a, const Picture& b) {
  Difference difference;
  const int shifts[3][2] = {{11, 31}, {5, 63}, {0, 31}};
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (const auto& [shift, top] : shifts) {
      const int va = (a.pixels[i] >> shift & top) * 255 / top, vb = (b.pixels[i] >> shift & top) * 255 / top;
      difference.mean += std::abs(va - vb);
      difference.largest = std::max(difference.largest, std::abs(va - vb));
    }
  difference.mean /= 3.0 * std::max<std::size_t>(a.pixels.size(), 1);
  return difference;
}

class AlbumJobTest : public e2e::AlbumRunTest {
 protected:
  // The device path the scanner lists for a file of the folder.
  std::u16string DevicePath(const std::string& name) const {
    return siblings::ScanFolderDevicePath(photos_) + u"\\" + platform::Utf8ToUtf16(name);
  }

  // The texture (in textures/) or the whole picture (in full/) written for item `index`.
  fs::path OutputFile(const char* kind, int index, const std::string& name) const {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", index);
    return out_ / kind / (prefix + fs::path(name).stem().string() + ".png");
  }
};

TEST_F(AlbumJobTest, WritesEveryPictureTheKitDecodesAndReportsTheRest) {
  ASSERT_TRUE(e2e::WriteAlbumFolder(photos_.string()));
  const ShellOutcome first = RunAlbum(photos_);
  ASSERT_EQ(first.status, 0) << first.out << first.err;

  // The summary: every item, the two files without a picture named with their reason.
  EXPECT_NE(first.out.find("items: 10, decoded: 8, failed: 2"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("04-damaged.jpg: skipped (damaged data)"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("10-not-an-image.png: skipped"), std::string::npos) << first.out;
  // The items after a skipped one keep their decoded pictures: the walk never waits
  // for a picture that is already there.
  EXPECT_EQ(first.out.find("no word from the decode thread"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("image cache hits: 0"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("first texture after"), std::string::npos);

  // Each texture is what the kit renders for that file, pixel for pixel (the video's
  // comes from the thumbnailer: its size is checked).
  int index = 0;
  for (const e2e::AlbumFile& file : e2e::AlbumFiles()) {
    if (!file.picture) continue;
    const Picture written = ReadPng(OutputFile("textures", index, file.name));
    ASSERT_GT(written.width, 0) << file.name;
    if (file.video) {
      EXPECT_EQ(written.width, 256) << file.name;
    } else {
      const Picture kit = KitTexture(DevicePath(file.name));
      ASSERT_EQ(written.width, kit.width) << file.name;
      ASSERT_EQ(written.height, kit.height) << file.name;
      const Difference difference = Compare(written, kit);
      EXPECT_EQ(difference.largest, 0) << file.name << " mean " << difference.mean;
      // The whole picture is written at the size the album shows it.
      const std::regex shown(file.name + ": texture .* whole picture shown (\\d+)x(\\d+)");
      std::smatch match;
      ASSERT_TRUE(std::regex_search(first.out, match, shown)) << first.out;
      const Picture whole = ReadPng(OutputFile("full", index, file.name));
      EXPECT_EQ(whole.width, std::stoi(match[1])) << file.name;
      EXPECT_EQ(whole.height, std::stoi(match[2])) << file.name;
    }
    ++index;
  }
  EXPECT_EQ(index, 8);

  // Eight cells of 272 x 292 pixels in rows of six.
  const Picture sheet = ReadPng(out_ / "contact-sheet.png");
  EXPECT_EQ(sheet.width, 6 * 272);
  EXPECT_EQ(sheet.height, 2 * 292);

  // The facade closed the scanner through its window, and the service gave back every
  // counted byte.
  EXPECT_TRUE(EventuallyTrue([] { return FindWindowW(u"Trawlix", nullptr) == nullptr; }, 10));
  ASSERT_NO_FATAL_FAILURE(ExpectCountedBytesBalance(ReadWholeFile((out_ / "debug.log").string())));

  // A second run over the same folder is served from the shared image cache, and its
  // textures, stored there as JPEG, stay close to the kit's.
  const ShellOutcome second = RunAlbum(photos_);
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("items: 10, decoded: 8, failed: 2"), std::string::npos) << second.out;
  std::smatch hits;
  ASSERT_TRUE(std::regex_search(second.out, hits, std::regex("image cache hits: (\\d+) \\(served from the shared")))
      << second.out;
  EXPECT_GE(std::stoi(hits[1]), 8);
  const Picture cached = ReadPng(OutputFile("textures", 0, "01-baseline.jpg"));
  const Difference difference = Compare(cached, KitTexture(DevicePath("01-baseline.jpg")));
  EXPECT_LT(difference.mean, 4.0);
}

TEST_F(AlbumJobTest, AnEmptyFolderGivesAnEmptyAlbum) {
  fs::create_directories(photos_);
  const ShellOutcome outcome = RunAlbum(photos_);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "no photos or videos found in " + photos_.string() + "\n");
  EXPECT_FALSE(fs::exists(out_ / "contact-sheet.png"));
}

TEST_F(AlbumJobTest, AFolderThatDoesNotExistIsAnErrorWithItsName) {
  const ShellOutcome outcome = RunAlbum(photos_ / "missing");
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.err.find("missing is not a folder"), std::string::npos) << outcome.err;
}

}  // namespace
