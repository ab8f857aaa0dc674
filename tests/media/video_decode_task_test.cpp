/*
 * Runs QTask_VideoDecode on small generated videos and checks its result, the step it ended at,
 * its output pixels and its use of the cache. The fixture lends each task an output block and one
 * shared thumbnailer, and the task then runs to its end or one step at a time. With a cacher, a
 * usable entry replaces the thumbnailer, while an entry that is too large, unreadable or damaged
 * leads to a new thumbnail. Counters of thumbnail requests and live bitmaps show what the task did
 * besides its output, and they are compared with values taken beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cache/cache_entries.h"
#include "cache/damaged_jpeg.h"
#include "engine/QTask_VideoDecode.h"
#include "engine/ShareImageCacher.h"
#include "engine/ZAVVideoThumnail.h"
#include "support/logged_test.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/video_thumbnailer.h"
#include "platform/video_thumbnailer_testing.h"
#include "support/test_video.h"

namespace {

using cache_test::LastWriteTimeOf;
using cache_test::SavedSizes;

constexpr char16_t kVideo[] = u"\\My Videos\\clip.mp4";
// Room for 0x40000 = 262144 bytes. A 256 × 256 picture of two bytes a pixel takes 0x20000, half of
// it.
constexpr DWORD kDecodeBufferBytes = 0x40000;
constexpr TestRgb kVideoColour{40, 180, 40};

// A task set up as the decode scheduler sets it up: output in a decode buffer's block.
class VideoDecodeTaskTest : public LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(kVideo), 320, 240, 10, kVideoColour));
  }
  void TearDown() override {
    // The simulated creation failure and the bit depth outlast a test, so both go back to normal
    // here whatever the test did.
    platform::testing::SetComCreationFailure(CLSID_GetThumbnail, S_OK);
    platform::testing::SetVideoThumbnailBitsPerPixel(24);
    LoggedTest::TearDown();
  }

  // Reset has to come first, since it clears the thumbnailer and the state along with the rest of
  // a former run. A null cacher makes the task run without any cache.
  void SetUpTask(QTask_VideoDecode& task, const char16_t* path, ShareImageCacher* cacher) {
    task.Reset();
    task.UseExternalOutput(block_.data(), kDecodeBufferBytes);
    // This copy writes at most MAX_PATH - 1 characters and no terminating null, so it relies on a
    // zero already standing behind the path in m_Path.
    std::u16string(path).copy(task.m_Path, MAX_PATH - 1);
    task.m_PreRenderedPath[0] = 0;
    task.m_Cacher = cacher;
    task.m_Result = 0;
    // The task only borrows the fixture's thumbnailer, which outlives the tasks because they are
    // locals of the test bodies. Sharing it also carries a failed creation from one task to the
    // next.
    task.m_Thumbnailer = &thumbnailer_;
    task.m_State = 0;
  }

  // The RGB565 word of output pixel (x, y) with the task's stride.
  std::uint16_t OutputPixel(const QTask_VideoDecode& task, DWORD x, DWORD y) const {
    std::uint16_t word;
    // Unlike in a BMP, the top row comes first here, so y is not flipped. The stride is the task's
    // own and is valid only once the task has set up its output.
    std::memcpy(&word, block_.data() + y * task.m_CacheInfo.pixels.stride + x * 2, 2);
    return word;
  }

  // kVideoColour, 40, 180, 40, becomes about 5, 45, 5 in RGB565. The limits of 12, 36 and 12 leave
  // room for what video coding and scaling change.
  static void ExpectGreen(std::uint16_t word) {
    EXPECT_LT(word >> 11, 12) << std::hex << word;           // red of 31
    EXPECT_GT((word >> 5) & 0x3F, 36) << std::hex << word;   // green of 63
    EXPECT_LT(word & 0x1F, 12) << std::hex << word;          // blue of 31
  }

  // Tasks keep a raw pointer into this block, so it must not grow or be replaced between SetUpTask
  // and the last look at the output.
  std::vector<BYTE> block_ = std::vector<BYTE>(kDecodeBufferBytes);
  CZAVVideoThumnail thumbnailer_;
};

}  // namespace

TEST_F(VideoDecodeTaskTest, WithoutACacheMakesA256By256Thumbnail) {
  QTask_VideoDecode task;
  SetUpTask(task, kVideo, nullptr);
  task.RunToEnd();
  ASSERT_EQ(task.m_RunState, QTask::kRunFinished);
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  EXPECT_EQ(task.m_CacheInfo.cachedWidth, 256u);
  EXPECT_EQ(task.m_CacheInfo.cachedHeight, 256u);
  EXPECT_EQ(task.m_CacheInfo.sourceWidth, 256u);   // the thumbnailer's bitmap: 320 × 240 fitted into 256 × 256
  EXPECT_EQ(task.m_CacheInfo.sourceHeight, 192u);
  // The output went straight into the lent block; the task allocated none of its own.
  EXPECT_EQ(task.m_CacheInfo.pixels.data, block_.data());
  EXPECT_EQ(task.m_CacheInfo.pixels.stride, 512u);
  EXPECT_EQ(task.m_CacheInfo.pixels.size, 512u * 256u);
  EXPECT_EQ(task.m_SourceImage.colourMode, CAPS_COLOUR_BGR888);
  ExpectGreen(OutputPixel(task, 128, 128));
  // The last row is green too: the 192 rows of the bitmap were stretched over all 256 of the
  // output, with no empty band left below.
  ExpectGreen(OutputPixel(task, 0, 255));
  EXPECT_EQ(Count(u"GetImageCache"), 0u);
  EXPECT_EQ(Count(u"SaveImageCache"), 0u);
}

TEST_F(VideoDecodeTaskTest, SixteenBitThumbnailsAreRead16BitInput) {
  platform::testing::SetVideoThumbnailBitsPerPixel(16);
  QTask_VideoDecode task;
  SetUpTask(task, kVideo, nullptr);
  task.RunToEnd();
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  EXPECT_EQ(task.m_BitmapInfo.bmBitsPixel, 16);
  EXPECT_EQ(task.m_SourceImage.colourMode, CAPS_COLOUR_RGB565_INPUT);
  // The rows are walked with the bitmap's own row length, which may include padding, and not with
  // one worked out from the width.
  EXPECT_EQ(task.m_SourceImage.stride, task.m_BitmapInfo.bmWidthBytes);
  ExpectGreen(OutputPixel(task, 128, 128));
}

TEST_F(VideoDecodeTaskTest, RunsInSlicesOfOneStep) {
  QTask_VideoDecode task;
  SetUpTask(task, kVideo, nullptr);
  std::vector<DWORD> states;  // the step each slice ran
  // The cap on slices turns a task that never finishes into a failed test instead of a hang.
  while (task.m_RunState != QTask::kRunFinished && states.size() < 100000) {
    // Noted before the slice runs, because the step moves m_State on to the next one.
    states.push_back(task.m_State);
    task.RunFor(GetTickCount());  // a deadline already reached: one step a slice
  }
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  // Without a cache: open, grab, open the bitmap, the output, the render's start, its
  // kit steps, its end and the finish.
  ASSERT_GE(states.size(), 9u);
  // States 1 and 2 do not occur, as the task has no cacher; it goes from opening the file straight
  // to the grab in state 3.
  EXPECT_EQ(std::vector<DWORD>(states.begin(), states.begin() + 5), (std::vector<DWORD>{0, 3, 4, 5, 6}));
  EXPECT_TRUE(std::all_of(states.begin() + 5, states.end() - 2, [](DWORD state) { return state == 7; }));
  EXPECT_EQ(std::vector<DWORD>(states.end() - 2, states.end()), (std::vector<DWORD>{8, 9}));
  ExpectGreen(OutputPixel(task, 10, 10));
}

TEST_F(VideoDecodeTaskTest, ASavedThumbnailIsTakenFromTheCacheWithoutTheThumbnailer) {
  ShareImageCacher cacher;
  {
    QTask_VideoDecode first;
    SetUpTask(first, kVideo, &cacher);
    first.RunToEnd();
    ASSERT_EQ(first.m_Result, QTask::kResultDone);
    EXPECT_EQ(first.m_NeedSave, 1);
    EXPECT_EQ(first.m_UsedCache, 0);
    EXPECT_EQ(Count(u"SaveImageCache \\My Videos\\clip.mp4"), 1u);
  }
  // The block still holds the first task's picture. Clearing it makes sure that the green found at
  // the end was written by the second task.
  std::fill(block_.begin(), block_.end(), 0);
  const unsigned requests = platform::testing::VideoThumbnailRequests();
  const std::size_t saves = Count(u"SaveImageCache");

  QTask_VideoDecode second;
  SetUpTask(second, kVideo, &cacher);
  second.RunToEnd();
  ASSERT_EQ(second.m_Result, QTask::kResultDone);
  EXPECT_EQ(second.m_UsedCache, 1);
  EXPECT_EQ(second.m_NeedSave, 0);
  EXPECT_EQ(platform::testing::VideoThumbnailRequests(), requests);
  EXPECT_EQ(Count(u"Use Cache 256,192 256,256"), 1u);
  EXPECT_EQ(Count(u"SaveImageCache"), saves);
  // A task served from the cache never asks for a thumbnail, so it holds no bitmap.
  EXPECT_FALSE(second.m_Bitmap.IsValid());
  ExpectGreen(OutputPixel(second, 128, 128));
}

TEST_F(VideoDecodeTaskTest, AnEntryTooLargeForTheDecodeBufferIsAMiss) {
  ShareImageCacher cacher;
  // An entry of 512 × 512 needs 0x80000 bytes: twice a decode buffer.
  ImageCacheInfo big = SavedSizes(1024, 1024, 512, 512);
  ASSERT_TRUE(big.pixels.AllocateImage(512, 512));
  std::memset(big.pixels.data, 0xFF, big.pixels.size);
  // Saved under the video's real write time, so the task does find the entry and has to reject it
  // for its size.
  ASSERT_TRUE(cacher.SaveImageCache(kVideo, LastWriteTimeOf(kVideo), big));
  big.Reset();

  std::vector<BYTE> guard(16, 0xA5);  // bytes just past the decode buffer stay untouched
  // Growing the vector may move it, so this must happen before SetUpTask takes its address. The
  // task is still told the old size, which leaves the 16 bytes outside what it may write.
  block_.insert(block_.end(), guard.begin(), guard.end());
  QTask_VideoDecode task;
  SetUpTask(task, kVideo, &cacher);
  task.RunToEnd();
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  EXPECT_EQ(task.m_UsedCache, 0);
  EXPECT_EQ(Count(u"Cached picture 512 x 512 does not fit its block."), 1u);
  EXPECT_EQ(task.m_CacheInfo.cachedWidth, 256u);
  EXPECT_EQ(task.m_CacheInfo.cachedHeight, 256u);
  ExpectGreen(OutputPixel(task, 128, 128));
  EXPECT_TRUE(std::equal(guard.begin(), guard.end(), block_.end() - 16));

  // The new thumbnail replaced the entry: the next decode takes it from the cache.
  QTask_VideoDecode again;
  SetUpTask(again, kVideo, &cacher);
  again.RunToEnd();
  // This holds only if the 256 × 256 thumbnail was saved over the 512 × 512 entry; otherwise the
  // second task would have met the same misfit.
  EXPECT_EQ(again.m_UsedCache, 1);
}

TEST_F(VideoDecodeTaskTest, AnEntryWhoseJpegDoesNotOpenIsReplaced) {
  // An entry with a sound header and bytes that are no JPEG.
  cache_test::StoreEntry(kVideo, SavedSizes(256, 192, 256, 256), std::string(100, '\x5A'));
  ShareImageCacher cacher;
  QTask_VideoDecode task;
  SetUpTask(task, kVideo, &cacher);
  task.RunToEnd();
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  EXPECT_EQ(task.m_UsedCache, 0);
  // A failed cache read is handled like a miss: the new thumbnail is marked for saving and takes
  // the place of the bad entry.
  EXPECT_EQ(task.m_NeedSave, 1);
  EXPECT_EQ(Count(u"Use Cache"), 0u);
  EXPECT_EQ(Count(u"SaveImageCache \\My Videos\\clip.mp4"), 1u);
  ExpectGreen(OutputPixel(task, 128, 128));
}

TEST_F(VideoDecodeTaskTest, AnEntryWhosePictureIsDamagedIsReplacedByANewThumbnail) {
  ShareImageCacher cacher;
  QTask_VideoDecode first;
  SetUpTask(first, kVideo, &cacher);
  first.RunToEnd();
  ASSERT_EQ(first.m_Result, QTask::kResultDone);
  // A copy of the picture made from the video, compared byte for byte with the one the second task
  // makes.
  const std::vector<BYTE> grabbed = block_;
  const std::string entry = cache_test::DamageStoredPicture(cacher, kVideo);
  std::fill(block_.begin(), block_.end(), 0);
  const unsigned requests = platform::testing::VideoThumbnailRequests();

  QTask_VideoDecode second;
  SetUpTask(second, kVideo, &cacher);
  second.RunToEnd();
  ASSERT_EQ(second.m_Result, QTask::kResultDone);
  EXPECT_EQ(second.m_UsedCache, 0);
  EXPECT_EQ(Count(u"Cached picture of \\My Videos\\clip.mp4 is damaged, decoded afresh."), 1u);
  // One request more shows that the second task went back to the video, and did so just once.
  EXPECT_EQ(platform::testing::VideoThumbnailRequests(), requests + 1);
  // Anything the damaged entry had left in the block before it was given up would make the two
  // pictures differ.
  EXPECT_TRUE(block_ == grabbed) << "not the thumbnailer's picture";
  EXPECT_TRUE(cache_test::StoredEntry(cacher, kVideo) == entry) << "the entry was not written anew";
}

TEST_F(VideoDecodeTaskTest, AThumbnailerThatCannotBeCreatedFailsEveryVideoWithoutRetry) {
  platform::testing::SetComCreationFailure(CLSID_GetThumbnail, E_FAIL);
  const unsigned attempts = platform::testing::ComCreationAttempts(CLSID_GetThumbnail);
  for (int round = 0; round < 2; ++round) {
    QTask_VideoDecode task;
    SetUpTask(task, kVideo, nullptr);
    task.RunToEnd();
    EXPECT_EQ(task.m_Result, QTask::kResultFailed);
    EXPECT_EQ(task.m_State, 3u);  // it ended at the thumbnail step
    // Creation would succeed from here on, yet the second round must fail as well: the shared
    // thumbnailer remembers the failure and does not try again.
    platform::testing::SetComCreationFailure(CLSID_GetThumbnail, S_OK);
  }
  EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), attempts + 1);
}

TEST_F(VideoDecodeTaskTest, FilesThatAreMissingOrNoVideoFail) {
  WriteDeviceFile(u"\\My Videos\\fake.3gp", "definitely not a video");
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();
  // failedState is the step a task stops at. A missing file fails at the opening, state 0; a file
  // that exists but is no video opens and then fails at the grab, state 3.
  struct Case {
    const char16_t* path;
    DWORD failedState;
  } cases[] = {{u"\\My Videos\\gone.mp4", 0}, {u"\\My Videos\\fake.3gp", 3}};
  for (const Case& c : cases) {
    QTask_VideoDecode task;
    SetUpTask(task, c.path, nullptr);
    task.RunToEnd();
    EXPECT_EQ(task.m_Result, QTask::kResultFailed);
    EXPECT_EQ(task.m_State, c.failedState);
    EXPECT_FALSE(task.m_Bitmap.IsValid());
  }
  EXPECT_EQ(Count(u"elog \\My Videos\\gone.mp4 .\\QTask_VideoDecode "), 1u);
  EXPECT_EQ(Count(u"elog 2 .\\QTask_VideoDecode "), 1u);  // the open's error, ERROR_FILE_NOT_FOUND
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
}

TEST_F(VideoDecodeTaskTest, ResetDeletesTheThumbnailBitmap) {
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();
  QTask_VideoDecode task;
  SetUpTask(task, kVideo, nullptr);
  task.RunToEnd();
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  ASSERT_TRUE(task.m_Bitmap.IsValid());
  // The finished task still owns the bitmap, so a task that is never reset keeps one alive.
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps + 1);  // kept until the reset
  task.Reset();
  EXPECT_FALSE(task.m_Bitmap.IsValid());
  EXPECT_EQ(task.m_Thumbnailer, nullptr);
  EXPECT_EQ(task.m_State, 0u);
  EXPECT_EQ(task.m_RunState, QTask::kRunNew);
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
  // A second reset finds no bitmap left and must not delete the old handle again.
  task.Reset();
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
}

TEST_F(VideoDecodeTaskTest, AnOwnedOutputIsAllocatedAtTheOutputSize) {
  QTask_VideoDecode task;
  // No UseExternalOutput follows this reset, so the task allocates its output itself. The block is
  // then exactly as large as the picture, 131072 bytes, and notOwned stays 0 to mark it as the
  // task's to free.
  task.Reset();
  std::u16string(kVideo).copy(task.m_Path, MAX_PATH - 1);
  task.m_Thumbnailer = &thumbnailer_;
  task.RunToEnd();
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  EXPECT_EQ(task.m_CacheInfo.pixels.notOwned, 0);
  EXPECT_EQ(task.m_CacheInfo.pixels.stride, 512u);
  EXPECT_EQ(task.m_CacheInfo.pixels.size, 512u * 256u);
  ASSERT_NE(task.m_CacheInfo.pixels.data, nullptr);
}
