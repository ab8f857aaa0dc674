/*
 * Checks the video thumbnailer through its COM interface, from a generated video file to the
 * pixels of the returned bitmap. A typical test writes a file below the fixture's root, calls Grab
 * with a device path and a box, then compares size and colours through Describe and PixelAt. The
 * sizes go in as the box and come back as the picture's real size. Each successful Grab leaves a
 * bitmap that the test itself must delete, as the fixture does not. The pixel format, the bitmap
 * count and the request count live outside the object, so tests reset them or compare them with an
 * earlier reading.
 */
#include "platform/video_thumbnailer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/com.h"
#include "platform/video_thumbnailer_testing.h"
#include "platform/wide.h"
#include "support/crafted_images.h"
#include "support/stderr_capture.h"
#include "support/temp_root.h"
#include "support/test_video.h"

namespace {

// Any two of these differ by at least 170 in two channels, far more than the tolerance of 40 in
// ExpectNear, so one cannot pass for another.
constexpr TestRgb kRed{220, 30, 30};
constexpr TestRgb kGreen{30, 200, 30};
constexpr TestRgb kBlue{30, 30, 220};

// A fresh root, COM joined and one thumbnailer object.
class VideoThumbnailerTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // SUCCEEDED also accepts S_FALSE, which means that COM was already initialised on this thread;
    // that too must be balanced by CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object), S_OK);
    thumbnailer_ = static_cast<IGetThumbnail*>(object);
  }
  void TearDown() override {
    // The setting outlasts the object, so a test that chose 16 bits would otherwise change the
    // tests after it.
    platform::testing::SetVideoThumbnailBitsPerPixel(24);
    // The object must be released before COM is shut down. It is null if SetUp stopped early.
    if (thumbnailer_) thumbnailer_->Release();
    CoUninitialize();
    TempRootTest::TearDown();
  }

  // Asks for a thumbnail of the device path in a box; the bitmap is kept in bitmap_.
  HRESULT Grab(const char16_t* devicePath, ULONG boxWidth, ULONG boxHeight) {
    // The members carry the box in and the bitmap's size out, so they have to be set again for
    // each call.
    width_ = boxWidth;
    height_ = boxHeight;
    BSTR path = SysAllocString(devicePath);
    const HRESULT result = thumbnailer_->get_Thumbnail(path, &bitmap_, &width_, &height_);
    SysFreeString(path);
    return result;
  }

  BITMAP Describe() {
    BITMAP description{};
    EXPECT_EQ(GetObjectW(bitmap_, sizeof description, &description), static_cast<int>(sizeof(BITMAP)));
    return description;
  }


  // The colour of one pixel of a 16- or 24-bit bitmap.
  static TestRgb PixelAt(const BITMAP& description, int x, int y) {
    // Rows are bmWidthBytes apart, and row 0 is the top of the picture.
    const auto* row = static_cast<const std::uint8_t*>(description.bmBits) + y * description.bmWidthBytes;
    // A 24-bit pixel is stored as blue, green, red.
    if (description.bmBitsPixel == 24) return TestRgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
    std::uint16_t word;
    std::memcpy(&word, row + x * 2, 2);
    // Splits the word into 5 bits of red, 6 of green and 5 of blue and shifts each back to the
    // 8-bit scale. The low bits are lost: a red of 220 becomes 27 and returns as 216.
    return TestRgb{static_cast<std::uint8_t>((word >> 11) << 3), static_cast<std::uint8_t>(((word >> 5) & 0x3F) << 2),
                   static_cast<std::uint8_t>((word & 0x1F) << 3)};
  }

  static void ExpectNear(TestRgb actual, TestRgb expected) {
    EXPECT_NEAR(actual.red, expected.red, 40);
    EXPECT_NEAR(actual.green, expected.green, 40);
    EXPECT_NEAR(actual.blue, expected.blue, 40);
  }

  IGetThumbnail* thumbnailer_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  ULONG width_ = 0;
  ULONG height_ = 0;
};

// Red on the left half, blue on the right.
TestRgb SplitFrame(int, int x, int) { return x < 160 ? kRed : kBlue; }

}  // namespace

TEST_F(VideoThumbnailerTest, ReturnsARealFrameScaledIntoTheBoxAt24Bits) {
  ASSERT_TRUE(WriteTestVideo(DiskPathOf(u"\\My Videos\\split.mp4"), 320, 240, 10, 10, SplitFrame));
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();

  // The width is the tighter side: 256/320 is 0.8, and 240 times 0.8 gives 192 rows. A row takes
  // 256*3 = 768 bytes, already a multiple of four.
  ASSERT_EQ(Grab(u"\\My Videos\\split.mp4", 256, 256), S_OK);
  ASSERT_NE(bitmap_, nullptr);
  EXPECT_EQ(width_, 256u);
  EXPECT_EQ(height_, 192u);
  const BITMAP description = Describe();
  EXPECT_EQ(description.bmWidth, 256);
  EXPECT_EQ(description.bmHeight, 192);
  EXPECT_EQ(description.bmBitsPixel, 24);
  EXPECT_EQ(description.bmWidthBytes, 768);
  // The colours meet at column 128 of the scaled picture; columns 20 and 235 lie well away from
  // the blended edge.
  ExpectNear(PixelAt(description, 20, 96), kRed);
  ExpectNear(PixelAt(description, 235, 96), kBlue);
  ExpectNear(PixelAt(description, 20, 5), kRed);    // the top row is the frame's top row
  ExpectNear(PixelAt(description, 20, 186), kRed);  // and the bottom row its bottom row

  EXPECT_TRUE(DeleteObject(bitmap_));
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
}

TEST_F(VideoThumbnailerTest, TheTestingHookGives16BitBitmaps) {
  ASSERT_TRUE(WriteTestVideo(DiskPathOf(u"\\My Videos\\split.avi"), 320, 240, 10, 10, SplitFrame));
  platform::testing::SetVideoThumbnailBitsPerPixel(16);
  // The path differs in case from the file written above and must still find it. Halving 320x240
  // gives 160x120, with two bytes a pixel and 320 a row.
  ASSERT_EQ(Grab(u"\\my videos\\SPLIT.AVI", 160, 160), S_OK);
  const BITMAP description = Describe();
  EXPECT_EQ(description.bmBitsPixel, 16);
  EXPECT_EQ(description.bmWidth, 160);
  EXPECT_EQ(description.bmHeight, 120);
  EXPECT_EQ(description.bmWidthBytes, 320);
  ExpectNear(PixelAt(description, 10, 60), kRed);
  ExpectNear(PixelAt(description, 150, 60), kBlue);
  DeleteObject(bitmap_);
}

TEST_F(VideoThumbnailerTest, NeverEnlargesASmallVideo) {
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\small.3gp"), 176, 144, 5, kGreen));
  // Both sides already fit into the box, so the size stays 176x144.
  ASSERT_EQ(Grab(u"\\small.3gp", 256, 256), S_OK);
  EXPECT_EQ(width_, 176u);
  EXPECT_EQ(height_, 144u);
  ExpectNear(PixelAt(Describe(), 88, 72), kGreen);
  DeleteObject(bitmap_);
}

TEST_F(VideoThumbnailerTest, TakesTheFrameAtATenthOfTheDuration) {
  // Five seconds at ten frames a second: the first half second is red, the rest green.
  ASSERT_TRUE(WriteTestVideo(DiskPathOf(u"\\later.mp4"), 64, 48, 50, 10,
                             [](int index, int, int) { return index < 4 ? kRed : kGreen; }));
  // A tenth of five seconds is 0.5 s, which is frame 5. Red ends with frame 3, so a red result
  // means that the picture came from the very start.
  ASSERT_EQ(Grab(u"\\later.mp4", 64, 64), S_OK);
  ExpectNear(PixelAt(Describe(), 32, 24), kGreen);
  DeleteObject(bitmap_);
}

TEST_F(VideoThumbnailerTest, TakesTheFirstKeyframeAtOrAfterATenthOfTheDuration) {
  // Five seconds at ten frames a second, a keyframe every two seconds: the keyframe
  // after the half second is frame 20, the first green one.
  ASSERT_TRUE(WriteTestVideo(DiskPathOf(u"\\groups.mp4"), 64, 48, 50, 10,
                             [](int index, int, int) { return index < 20 ? kRed : kGreen; }, 20));
  // The keyframes are frames 0, 20 and 40. Red would mean that the keyframe before the half second
  // was taken, or the exact frame 5.
  ASSERT_EQ(Grab(u"\\groups.mp4", 64, 64), S_OK);
  ExpectNear(PixelAt(Describe(), 32, 24), kGreen);
  DeleteObject(bitmap_);
}

TEST_F(VideoThumbnailerTest, TakesTheLastKeyframeBeforeATenthOfTheDurationWhenNoneFollows) {
  // One group of pictures: the only keyframe is the first frame, blue.
  ASSERT_TRUE(WriteTestVideo(DiskPathOf(u"\\onegroup.mp4"), 64, 48, 50, 10,
                             [](int index, int, int) { return index == 0 ? kBlue : kRed; }, 100));
  // The group length of 100 exceeds the 50 frames, so no second keyframe occurs. Only frame 0 is
  // blue; decoding onwards to the half second would give red.
  ASSERT_EQ(Grab(u"\\onegroup.mp4", 64, 64), S_OK);
  ExpectNear(PixelAt(Describe(), 32, 24), kBlue);
  DeleteObject(bitmap_);
}

// FFmpeg tells formats by content; a still image under a video's name is no video.
TEST_F(VideoThumbnailerTest, StillImagesUnderAVideosNameAreRefused) {
  const std::vector<std::pair<const char16_t*, test_images::Bytes>> images = {
      {u"\\photo.mp4", crafted_images::FlatJpeg(64)},
      {u"\\progressive.mp4", crafted_images::FlatJpeg(64, 10)},
      {u"\\drawing.mp4", crafted_images::FlatPng(64, false)},
      {u"\\animation.mp4", crafted_images::FlatInterlacedGif(64)},
  };
  for (const auto& image : images) {
    const char16_t* path = image.first;
    const test_images::Bytes& bytes = image.second;
    WriteDeviceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // A dummy handle that is not null, so the check below shows that the failed call cleared the
    // output.
    bitmap_ = reinterpret_cast<HBITMAP>(1);
    StderrDuring([&] { EXPECT_EQ(Grab(path, 256, 256), E_FAIL) << platform::Utf16ToUtf8(path); });
    EXPECT_EQ(bitmap_, nullptr);
  }
}

TEST_F(VideoThumbnailerTest, FramesAboveThePixelLimitAreRefused) {
  // 4112x2312 is 9,506,944 pixels and 4096x2304 is 9,437,184; the limit lies between them, with
  // the smaller frame still allowed.
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\huge.mp4"), 4112, 2312, 2, kGreen));
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\large.mp4"), 4096, 2304, 2, kGreen));
  StderrDuring([&] { EXPECT_EQ(Grab(u"\\huge.mp4", 256, 256), E_FAIL); });
  EXPECT_EQ(bitmap_, nullptr);
  ASSERT_EQ(Grab(u"\\large.mp4", 256, 256), S_OK);
  ExpectNear(PixelAt(Describe(), 100, 50), kGreen);
  DeleteObject(bitmap_);
}

TEST_F(VideoThumbnailerTest, FilesThatAreNoVideoFailWithoutABitmap) {
  WriteDeviceFile(u"\\notes.mp4", "this is a text file, not a video at all\n");
  WriteDeviceFile(u"\\empty.mp4", "");
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\whole.mp4"), 320, 240, 10, kGreen));
  const std::string whole = ReadDeviceFile(u"\\whole.mp4");
  // The first half of a working video, which starts like a real one but is incomplete.
  WriteDeviceFile(u"\\truncated.mp4", whole.substr(0, whole.size() / 2));
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();

  const std::string errors = StderrDuring([&] {
    for (const char16_t* path : {u"\\notes.mp4", u"\\empty.mp4", u"\\truncated.mp4"}) {
      bitmap_ = reinterpret_cast<HBITMAP>(1);
      EXPECT_EQ(Grab(path, 256, 256), E_FAIL) << platform::Utf16ToUtf8(path);
      EXPECT_EQ(bitmap_, nullptr);
    }
  });
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
  // The thumbnailer's own debug line tells each failure; FFmpeg adds nothing of its own.
  std::istringstream lines(errors);
  // Searching backwards from position 0 can match only at the start of the line, so this tests for
  // the prefix.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("GetThumbnail \\", 0), 0u) << line;
}

TEST_F(VideoThumbnailerTest, AMissingFileGivesItsWin32Error) {
  // A file that cannot be opened keeps its specific error, unlike one whose content is no video,
  // which gives E_FAIL.
  EXPECT_EQ(Grab(u"\\Videos\\gone.mp4", 256, 256), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(bitmap_, nullptr);
  EXPECT_EQ(Grab(u"LED1:", 256, 256), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
}

TEST_F(VideoThumbnailerTest, RefusesMissingArguments) {
  const unsigned before = platform::testing::VideoThumbnailRequests();
  ULONG width = 256;
  ULONG height = 256;
  HBITMAP bitmap = nullptr;
  BSTR path = SysAllocString(u"\\clip.mp4");
  // The clip was never written, yet the missing pointer is what gets reported. A null output gives
  // E_POINTER, a null path E_INVALIDARG.
  EXPECT_EQ(thumbnailer_->get_Thumbnail(path, nullptr, &width, &height), E_POINTER);
  EXPECT_EQ(thumbnailer_->get_Thumbnail(path, &bitmap, nullptr, &height), E_POINTER);
  EXPECT_EQ(thumbnailer_->get_Thumbnail(path, &bitmap, &width, nullptr), E_POINTER);
  EXPECT_EQ(thumbnailer_->get_Thumbnail(nullptr, &bitmap, &width, &height), E_INVALIDARG);
  SysFreeString(path);
  EXPECT_EQ(bitmap, nullptr);
  // Refused calls count as requests too, so all four show up.
  EXPECT_EQ(platform::testing::VideoThumbnailRequests(), before + 4);
}
