// The shell's files of engine images: a 24-bit BMP that reads back as the same
// picture, a PNG that holds its colours, and nothing written for an empty image or
// a path that cannot be written (the latter with a line in the debug output), nor
// for a full disk, without a word on stderr.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/dravik/Image.h"
#include "platform/debug_output.h"
#include "shell/tools/ImageFiles.h"
#include "support/debug_capture.h"
#include "support/stderr_capture.h"
#include "support/temp_root.h"
#include "support/test_images.h"

namespace {

using test_images::Bytes;

class ShellImageFilesTest : public TempRootTest {
 protected:
  std::string PathOf(const char* name) const { return RootPath() + "/" + name; }
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Colours that survive RGB565 and back unchanged at 8 bits per channel.
const test_images::Image& Colours() {
  static const test_images::Image image = test_images::Quadrants(5, 3);
  return image;
}

void LoadColours(dravik::Image& image) {
  ASSERT_TRUE(image.LoadPixels(5, 3, test_images::Rgb565Of(Colours()).data()));
}

TEST_F(ShellImageFilesTest, ABmpFileReadsBackAsTheSamePicture) {
  dravik::Image image;
  LoadColours(image);
  const std::string path = PathOf("out.bmp");
  ASSERT_TRUE(shell::WriteBmpFile(image, path.c_str()));
  const Bytes file = ReadFile(path);
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(file[28], 24);  // bits per pixel
  EXPECT_EQ(file.size(), 54u + 16u * 3u);  // rows of 15 bytes padded to 16
  dravik::Image back;
  ASSERT_TRUE(back.LoadMemory(file.data(), static_cast<DWORD>(file.size())));
  ASSERT_EQ(back.GetWidth(), 5);
  ASSERT_EQ(back.GetHeight(), 3);
  const std::vector<std::uint16_t> expected = test_images::Rgb565Of(Colours());
  EXPECT_EQ(std::vector<std::uint16_t>(back.Pixels(), back.Pixels() + expected.size()), expected);
}

TEST_F(ShellImageFilesTest, APngFileHoldsTheColours) {
  dravik::Image image;
  LoadColours(image);
  const std::string path = PathOf("out.png");
  ASSERT_TRUE(shell::WritePngFile(image, path.c_str()));

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
  png.format = PNG_FORMAT_RGB;
  EXPECT_EQ(png.width, 5u);
  EXPECT_EQ(png.height, 3u);
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
  for (std::uint32_t i = 0; i < 15; ++i) {
    const test_images::Rgb expected = Colours().pixels[i];
    EXPECT_EQ((test_images::Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}), expected) << "pixel " << i;
  }
}

TEST_F(ShellImageFilesTest, AnEmptyImageOrAnUnwritablePathWritesNothing) {
  dravik::Image empty;
  EXPECT_FALSE(shell::WriteBmpFile(empty, PathOf("empty.bmp").c_str()));
  EXPECT_FALSE(shell::WritePngFile(empty, PathOf("empty.png").c_str()));
  EXPECT_FALSE(std::ifstream(PathOf("empty.bmp")).good());
  EXPECT_FALSE(std::ifstream(PathOf("empty.png")).good());

  dravik::Image image;
  LoadColours(image);
  EXPECT_FALSE(shell::WriteBmpFile(image, nullptr));
  EXPECT_FALSE(shell::WritePngFile(image, nullptr));
  DebugOutputCapture capture;
  EXPECT_FALSE(shell::WriteBmpFile(image, PathOf("no/such/folder/out.bmp").c_str()));
  EXPECT_FALSE(shell::WritePngFile(image, PathOf("no/such/folder/out.png").c_str()));
  EXPECT_EQ(capture.LinesContaining(u"shell::WriteBmpFile: cannot write").size(), 1u);
  EXPECT_EQ(capture.LinesContaining(u"shell::WritePngFile: cannot write").size(), 1u);
}

// What `work` prints on stderr, the debug output kept off it.
std::string StderrOf(const std::function<void()>& work) {
  platform::SetDebugOutputToStderr(false);
  const std::string text = StderrDuring(work);
  platform::SetDebugOutputToStderr(true);
  return text;
}

// Runs `work` on a thread of its own without root's power to pass over file
// permissions, so that a read-only folder is read-only to it whoever runs the test.
void WithoutPermissionOverride(const std::function<void()>& work) {
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) == 0) {
      data[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
      syscall(SYS_capset, &header, data);  // this thread's capabilities alone
    }
    work();
  }).join();
}

TEST_F(ShellImageFilesTest, AReadOnlyFolderOrAFullDiskFailsWithoutAWordOnStderr) {
  // A small picture, which the C library holds until the file is closed, and one that
  // passes through its buffer on the way.
  dravik::Image small, large;
  LoadColours(small);
  ASSERT_TRUE(large.LoadPixels(300, 300, test_images::Rgb565Pattern(300, 300).data()));
  const std::string readOnly = PathOf("read-only");
  std::filesystem::create_directories(readOnly);
  ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
  struct Case {
    const char* what;
    std::string path;
    bool (*write)(const dravik::Image&, const char*);
  };
  const Case cases[] = {
      {"BMP in a read-only folder", readOnly + "/out.bmp", shell::WriteBmpFile},
      {"PNG in a read-only folder", readOnly + "/out.png", shell::WritePngFile},
      {"BMP on a full disk", "/dev/full", shell::WriteBmpFile},
      {"PNG on a full disk", "/dev/full", shell::WritePngFile},
  };
  for (const Case& c : cases) {
    for (const dravik::Image* image : {&small, &large}) {
      DebugOutputCapture capture;
      bool written = true;
      const std::string printed =
          StderrOf([&] { WithoutPermissionOverride([&] { written = c.write(*image, c.path.c_str()); }); });
      EXPECT_FALSE(written) << c.what << ", " << image->GetWidth() << " pixels wide";
      EXPECT_EQ(printed, "") << c.what;
      EXPECT_EQ(capture.LinesContaining(u"cannot write").size(), 1u) << c.what;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(readOnly));
  struct stat full {};
  EXPECT_EQ(stat("/dev/full", &full), 0) << "a device is not a partial file to remove";
  EXPECT_TRUE(S_ISCHR(full.st_mode));
}

}  // namespace
