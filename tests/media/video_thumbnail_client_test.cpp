/*
 * Tests CZAVVideoThumnail, which creates a COM thumbnailer when first needed and asks it for a
 * bitmap of a video. Counts of creation attempts, thumbnail requests, live bitmaps and live
 * strings show that the thumbnailer is created at most once per client and that nothing leaks. The
 * last test uses threads of its own, since joining COM is a matter of each thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/ZAVVideoThumnail.h"
#include "platform/com.h"
#include "platform/video_thumbnailer.h"
#include "platform/video_thumbnailer_testing.h"
#include "support/logged_test.h"
#include "support/test_video.h"

namespace {

class VideoThumbnailClientTest : public LoggedTest {
 protected:
  void TearDown() override {
    // Lifts the simulated creation failure even when a test ended early, so that it cannot reach
    // the next one.
    platform::testing::SetComCreationFailure(CLSID_GetThumbnail, S_OK);
    LoggedTest::TearDown();
  }
};

}  // namespace

TEST_F(VideoThumbnailClientTest, GrabsARealThumbnailAndCreatesTheThumbnailerOnce) {
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\Videos\\clip.mp4"), 320, 240, 10, TestRgb{40, 180, 40}));
  const unsigned attempts = platform::testing::ComCreationAttempts(CLSID_GetThumbnail);
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();
  const std::size_t liveStrings = platform::testing::LiveBstrCount();
  CZAVVideoThumnail client;

  for (int round = 0; round < 2; ++round) {
    HBITMAP bitmap = nullptr;
    // Width and height go in as the largest size wanted and come back as the bitmap's size, here
    // 256 × 192 for a 320 × 240 video. They must be set again for every call, or the second would
    // ask for the smaller box.
    DWORD width = 256;
    DWORD height = 256;
    ASSERT_TRUE(client.GrabThumbnail(u"\\Videos\\clip.mp4", &bitmap, &width, &height));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 192u);
    BITMAP description{};
    // Asks the bitmap itself for its size, so the reported numbers are checked against the real
    // object.
    ASSERT_NE(GetObjectW(bitmap, sizeof description, &description), 0);
    EXPECT_EQ(description.bmWidth, 256);
    EXPECT_EQ(description.bmHeight, 192);
    // The bitmap belongs to the caller. Without this the count of live bitmaps below would be two
    // too high.
    DeleteObject(bitmap);
  }
  EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), attempts + 1);
  EXPECT_EQ(capture_.LinesContaining(u"Init CLSID_GetThumbnail.").size(), 1u);
  EXPECT_EQ(capture_.LinesContaining(u"CZAVVideoThumnail::GrabThumbnail(\\Videos\\clip.mp4)").size(), 2u);
  EXPECT_EQ(capture_.LinesContaining(u"IGetThumbnail::get_Thumbnail  HRESULT = 0  hBitmap = ").size(), 2u);
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
  EXPECT_EQ(platform::testing::LiveBstrCount(), liveStrings);
}

TEST_F(VideoThumbnailClientTest, AFailedCreationIsNeverTriedAgain) {
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\Videos\\clip.mp4"), 64, 48, 3, TestRgb{40, 180, 40}));
  platform::testing::SetComCreationFailure(CLSID_GetThumbnail, E_OUTOFMEMORY);
  const unsigned attempts = platform::testing::ComCreationAttempts(CLSID_GetThumbnail);
  const unsigned requests = platform::testing::VideoThumbnailRequests();
  CZAVVideoThumnail client;

  // Starts as a value that is not null, so that the null afterwards shows the failed call cleared
  // it.
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
  DWORD width = 256;
  DWORD height = 256;
  EXPECT_FALSE(client.GrabThumbnail(u"\\Videos\\clip.mp4", &bitmap, &width, &height));
  EXPECT_EQ(bitmap, nullptr);
  platform::testing::SetComCreationFailure(CLSID_GetThumbnail, S_OK);  // creation would work now
  EXPECT_FALSE(client.GrabThumbnail(u"\\Videos\\clip.mp4", &bitmap, &width, &height));

  EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), attempts + 1);
  EXPECT_EQ(platform::testing::VideoThumbnailRequests(), requests);
  EXPECT_EQ(capture_.LinesContaining(u"Init CLSID_GetThumbnail.").size(), 1u);
  // Both calls log their failure, though only the first tried to create the thumbnailer.
  EXPECT_EQ(capture_.LinesContaining(u"elog \\Videos\\clip.mp4 .\\ZAVVideoThumnail ").size(), 2u);
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(height, 256u);
}

// Arguments are checked first, so a bad call does not use up the client's single attempt at
// creation.
TEST_F(VideoThumbnailClientTest, MissingArgumentsFailBeforeTheThumbnailerIsCreated) {
  const unsigned attempts = platform::testing::ComCreationAttempts(CLSID_GetThumbnail);
  CZAVVideoThumnail client;
  HBITMAP bitmap = nullptr;
  DWORD width = 256;
  DWORD height = 256;
  EXPECT_FALSE(client.GrabThumbnail(nullptr, &bitmap, &width, &height));
  EXPECT_FALSE(client.GrabThumbnail(u"\\Videos\\clip.mp4", nullptr, &width, &height));
  EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), attempts);
  EXPECT_EQ(capture_.LinesContaining(u"elog .\\ZAVVideoThumnail ").size(), 2u);
}

TEST_F(VideoThumbnailClientTest, AFileThatIsNoVideoFailsWithoutABitmap) {
  WriteDeviceFile(u"\\Videos\\fake.mp4", "not a video");
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();
  CZAVVideoThumnail client;
  HBITMAP bitmap = nullptr;
  DWORD width = 256;
  DWORD height = 256;
  EXPECT_FALSE(client.GrabThumbnail(u"\\Videos\\fake.mp4", &bitmap, &width, &height));
  // The size is written only on success; after a failure the caller still has the box it asked
  // for.
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
  // The result is logged as an unsigned decimal: 2147500037 is 0x80004005, E_FAIL.
  EXPECT_TRUE(capture_.Contains(u"IGetThumbnail::get_Thumbnail  HRESULT = 2147500037  hBitmap = 0"));
  EXPECT_TRUE(capture_.Contains(u"elog \\Videos\\fake.mp4 .\\ZAVVideoThumnail "));
}

TEST(VideoThumbnailClientCom, JoinsComForItsLifeAndLeavesOnlyWhatItJoined) {
  // A new thread has not joined COM yet, so what is seen inside it is the client's doing alone.
  std::thread([] {
    {
      CZAVVideoThumnail client;
      EXPECT_TRUE(platform::IsComJoined());
    }
    EXPECT_FALSE(platform::IsComJoined());
  }).join();

  // A thread in the apartment model refuses the multithreaded join; the client must
  // then leave the thread's own join in place.
  std::thread([] {
    // In this thread the client's own join fails, because a thread cannot change its model once it
    // is set. A CoUninitialize for that failed join would undo the one made here, and the check
    // after the client's life would find the thread no longer joined.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    { CZAVVideoThumnail client; }
    EXPECT_TRUE(platform::IsComJoined());
    CoUninitialize();
    EXPECT_FALSE(platform::IsComJoined());
  }).join();
}
