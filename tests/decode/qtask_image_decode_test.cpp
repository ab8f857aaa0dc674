/*
 * Drives the image decode task through its states and checks the pixels, sizes and log lines it
 * leaves. A picture goes from a device file or a cached or pre-rendered JPEG, through orientation,
 * crop and render, into a block lent by the test. Most tests call SetUpTask, then run the task in
 * slices to record its path or to the end in one call. SetUpTask resets the task, so extra fields
 * are set after it. The block is filled with a known byte first, which exposes writes outside the
 * picture and pixels left from an earlier run.
 */
#include "engine/QTask_ImageDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cache/cache_entries.h"
#include "decode/jpeg_fixture.h"
#include "engine/DecodeBuffer.h"
#include "engine/ShareImageCacher.h"
#include "support/logged_test.h"
#include "host/fast_heap.h"
#include "platform/files.h"
#include "platform/handles.h"

namespace {

using cache_test::SavedSizes;
using cache_test::StoreEntry;
using decode_fixture::Jpeg;
using decode_fixture::PatternJpeg;
using decode_fixture::Rgb;

constexpr char16_t kPhoto[] = u"\\My Documents\\photo.jpg";
constexpr char16_t kPreRendered[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\thumb.jpg";
// Filler for the output block: a byte that still has this value counts as not written.
constexpr BYTE kUntouched = 0xAB;

// The stored top-left quarter is pure red, the rest mid-grey: tells the rotations apart.
Rgb QuarterMarker(int x, int y, int width, int height) {
  // A quarter of each side, so 1600 x 1200 gets a red corner of 400 x 300, which becomes 64 x 64
  // in a 256 x 256 texture.
  if (x < width / 4 && y < height / 4) return Rgb{255, 0, 0};
  return Rgb{128, 128, 128};
}

// The first 80 columns white, the rest dark: shows whether a crop cut them off.
Rgb LeftBand(int x, int, int, int) { return x < 80 ? Rgb{255, 255, 255} : Rgb{30, 30, 30}; }

// Splits an RGB565 pixel into 5, 6 and 5 bits. The limits leave room for JPEG loss: pure red is
// 31, 0, 0 and the mid-grey around it about 16, 32, 16, far outside them.
bool IsRed(WORD pixel) { return (pixel >> 11) >= 26 && ((pixel >> 5) & 0x3F) <= 10 && (pixel & 0x1F) <= 5; }
// White is 31, 63, 31 in RGB565; the dark part of LeftBand has about 3 in red, so the limit
// separates them widely.
bool IsBright(WORD pixel) { return (pixel >> 11) >= 28 && ((pixel >> 5) & 0x3F) >= 56 && (pixel & 0x1F) >= 28; }

class ImageDecodeTest : public LoggedTest {
 protected:
  void TearDown() override {
    // Disarms a failure that a test left pending before the clean-up runs. The task goes before
    // the cacher because it holds a plain pointer to it.
    host::testing::FailNthAllocation(0);
    task_.Reset();
    cacher_.Release();
    LoggedTest::TearDown();
  }

  // Sets the task up as the main decode task does, into the test's decode buffer.
  void SetUpTask(LPCWSTR path, ShareImageCacher* cacher) {
    // Puts a used task back at its first state, so one test can run several decodes in turn. It
    // comes first because the path, cacher and output set below belong to the new run.
    task_.Reset();
    // The + 1 copies the terminating zero along with the path.
    std::char_traits<char16_t>::copy(task_.m_Path, path, std::char_traits<char16_t>::length(path) + 1);
    task_.m_Cacher = cacher;
    std::fill(block_.begin(), block_.end(), kUntouched);
    // The task borrows the block and does not own it, so block_ must outlive its use by the task.
    task_.UseExternalOutput(block_.data(), kDecodeBufferBytes);
  }

  // Runs the task one step per slice and gives the states it went through, in order.
  std::vector<DWORD> RunStepByStep() {
    std::vector<DWORD> states;
    while (task_.m_RunState != QTask::kRunFinished) {
      // Recorded before the step, so the list holds the state each step started in, the last one
      // included. A state that takes several steps appears several times.
      states.push_back(task_.m_State);
      task_.RunFor(0);  // a past deadline: exactly one step
    }
    return states;
  }

  static bool Visited(const std::vector<DWORD>& states, DWORD state) {
    return std::find(states.begin(), states.end(), state) != states.end();
  }

  // Stops with the wanted state reached but not yet run, so a test can arrange a failure for
  // exactly that step. A task that finishes early also ends the loop, and the assertion then
  // reports it. The assertion returns only from this helper, not from the calling test.
  void StepUntilState(DWORD state) {
    while (task_.m_State != state && task_.m_RunState != QTask::kRunFinished) task_.RunFor(0);
    ASSERT_EQ(task_.m_State, state);
  }

  WORD PixelAt(DWORD x, DWORD y) const {
    WORD pixel;
    // Rows are found by the stride in bytes and columns by two bytes per pixel: (4, 64) with a
    // stride of 512 is at byte 32776. Copying avoids reading a WORD through a byte pointer.
    std::memcpy(&pixel, task_.m_CacheInfo.pixels.data + y * task_.m_CacheInfo.pixels.stride + x * 2, 2);
    return pixel;
  }

  // Looks at the outermost row and column on each side and wants exact white. JPEG loss needs no
  // allowance because the frame is drawn into the decoded pixels.
  bool HasWhiteFrame() const {
    const DWORD width = task_.m_CacheInfo.cachedWidth;
    const DWORD height = task_.m_CacheInfo.cachedHeight;
    for (DWORD x = 0; x < width; ++x) {
      if (PixelAt(x, 0) != 0xFFFF || PixelAt(x, height - 1) != 0xFFFF) return false;
    }
    for (DWORD y = 0; y < height; ++y) {
      if (PixelAt(0, y) != 0xFFFF || PixelAt(width - 1, y) != 0xFFFF) return false;
    }
    return true;
  }

  bool BlockUntouched() const {
    return std::all_of(block_.begin(), block_.end(), [](BYTE b) { return b == kUntouched; });
  }

  // Members are destroyed in reverse order, the block first and the task last; TearDown therefore
  // resets the task while the cacher and the block still exist.
  QTask_ImageDecode task_;
  ShareImageCacher cacher_;
  // The size and filler need the parentheses of a constructor call; in braces they would be taken
  // as a list of two elements.
  std::vector<BYTE> block_ = std::vector<BYTE>(kDecodeBufferBytes, kUntouched);
};

TEST_F(ImageDecodeTest, UnknownExtensionFailsInTheFirstStep) {
  SetUpTask(u"\\My Documents\\notes.xyz", &cacher_);
  task_.RunFor(0);
  EXPECT_EQ(task_.m_RunState, QTask::kRunFinished);
  EXPECT_EQ(task_.m_Result, QTask::kResultFailed);
  EXPECT_EQ(Count(u"elog \\My Documents\\notes.xyz .\\QTask_ImageDecode"), 1u);
}

TEST_F(ImageDecodeTest, MissingFileFailsWithTheSystemErrorLogged) {
  // Without the folder the system could report a missing path instead of error 2, the missing file
  // expected below.
  WriteDeviceFile(u"\\My Documents\\other.jpg", PatternJpeg(16, 16));  // the folder exists, the file not
  SetUpTask(u"\\My Documents\\missing.jpg", &cacher_);
  task_.RunToEnd();
  EXPECT_EQ(task_.m_Result, QTask::kResultFailed);
  EXPECT_EQ(Count(u"elog \\My Documents\\missing.jpg .\\QTask_ImageDecode"), 1u);
  EXPECT_EQ(Count(u"elog 2 .\\QTask_ImageDecode"), 1u);
}

// One source size with the crop and texture it should give. A crop of all zeros means that the
// picture already has the shape of its class and is used whole.
struct ClassCase {
  const char* name;
  int width, height;
  CropRect crop;
  DWORD textureWidth, textureHeight;
};

// Lets the test framework print the case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ClassCase& c) { return out << c.name; }

class ImageDecodeClasses : public ImageDecodeTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ImageDecodeClasses, CropsToTheClassAndRendersTheTextureSize) {
  const ClassCase& c = GetParam();
  WriteDeviceFile(kPhoto, PatternJpeg(c.width, c.height));
  // No cacher, so each case decodes its file and neither reads nor saves a cache entry.
  SetUpTask(kPhoto, nullptr);
  RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_CacheInfo.sourceWidth, static_cast<DWORD>(c.width));
  EXPECT_EQ(task_.m_CacheInfo.sourceHeight, static_cast<DWORD>(c.height));
  EXPECT_EQ(task_.m_Crop.x, c.crop.x);
  EXPECT_EQ(task_.m_Crop.y, c.crop.y);
  EXPECT_EQ(task_.m_Crop.width, c.crop.width);
  EXPECT_EQ(task_.m_Crop.height, c.crop.height);
  // The two aspects are the task's own record of whether it cropped, so they must agree with the
  // rectangle.
  EXPECT_EQ(task_.m_SourceAspect != task_.m_ClassAspect, c.crop.width != 0) << "cropped exactly when classes differ";
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, c.textureWidth);
  EXPECT_EQ(task_.m_CacheInfo.cachedHeight, c.textureHeight);
  // Texture rows have no padding here: 256 pixels make 512 bytes, and 256 x 128 makes 65536 bytes
  // in all.
  EXPECT_EQ(task_.m_CacheInfo.pixels.stride, c.textureWidth * 2);
  EXPECT_EQ(task_.m_CacheInfo.pixels.size, c.textureWidth * 2 * c.textureHeight);
  EXPECT_TRUE(HasWhiteFrame());
}

// Crops are centred. 1000 x 800 keeps 1000 * 3 / 4 = 750 rows and starts at (800 - 750) / 2 = 25;
// 900 x 1000 keeps 750 columns and starts at 75. For 2000 x 1000 the margin of 173 columns halves
// to 86, rounded down. The names use underscores because test names take only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sources, ImageDecodeClasses,
                         ::testing::Values(ClassCase{"vga_exact", 640, 480, {0, 0, 0, 0}, 256, 256},
                                           ClassCase{"wvga_exact", 800, 480, {0, 0, 0, 0}, 256, 256},
                                           ClassCase{"portrait_exact", 480, 640, {0, 0, 0, 0}, 256, 256},
                                           ClassCase{"r_1_25", 1000, 800, {0, 25, 1000, 750}, 256, 256},
                                           ClassCase{"r_0_9", 900, 1000, {75, 0, 750, 1000}, 256, 256},
                                           ClassCase{"r_2", 2000, 1000, {86, 0, 1827, 1000}, 256, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

// Source sizes are those after turning: a turn by 90 or 270 degrees swaps 1600 x 1200 to 1200 x
// 1600.
struct OrientationCase {
  const char* name;
  int orientation;
  DWORD rotation;
  DWORD sourceWidth, sourceHeight;
  DWORD markerX, markerY;  // where the stored top-left quarter lands in the texture
};

std::ostream& operator<<(std::ostream& out, const OrientationCase& c) { return out << c.name; }

class ImageDecodeOrientation : public ImageDecodeTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(ImageDecodeOrientation, RotatesByTheExifOrientation) {
  const OrientationCase& c = GetParam();
  WriteDeviceFile(kPhoto, Jpeg(1600, 1200, QuarterMarker, c.orientation));
  SetUpTask(kPhoto, nullptr);
  RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_Rotation, c.rotation);
  EXPECT_EQ(task_.m_CacheInfo.sourceWidth, c.sourceWidth);
  EXPECT_EQ(task_.m_CacheInfo.sourceHeight, c.sourceHeight);
  EXPECT_EQ(task_.m_SourceAspect, task_.m_ClassAspect) << "4:3 and 3:4 take no crop";
  EXPECT_EQ(task_.m_Crop.width, 0);
  ASSERT_EQ(task_.m_CacheInfo.cachedWidth, 256u);
  ASSERT_EQ(task_.m_CacheInfo.cachedHeight, 256u);
  EXPECT_TRUE(IsRed(PixelAt(c.markerX, c.markerY))) << std::hex << PixelAt(c.markerX, c.markerY);
  // The opposite corner must stay grey, which rules out a texture that is red all over.
  EXPECT_FALSE(IsRed(PixelAt(255 - c.markerX, 255 - c.markerY)));
}

// The red corner covers 64 x 64 texture pixels, so (30, 30) lies near its middle and 255 - 30 =
// 225 is the same spot from the far edge. Orientation 6 moves it to the top right, 8 to the bottom
// left. Orientation 2 counts as no rotation: the marker stays at the left, so the mirroring is not
// applied.
INSTANTIATE_TEST_SUITE_P(Orientations, ImageDecodeOrientation,
                         ::testing::Values(OrientationCase{"no_exif", 0, 0, 1600, 1200, 30, 30},
                                           OrientationCase{"normal", 1, 0, 1600, 1200, 30, 30},
                                           OrientationCase{"mirrored_2", 2, 0, 1600, 1200, 30, 30},
                                           OrientationCase{"upside_down_3", 3, 180, 1600, 1200, 225, 225},
                                           OrientationCase{"quarter_6", 6, 90, 1200, 1600, 225, 30},
                                           OrientationCase{"three_quarters_8", 8, 270, 1200, 1600, 30, 225}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageDecodeTest, SlicedReadTakesThreeStepsForTenThousandBytes) {
  WriteDeviceFile(kPhoto, decode_fixture::PaddedTo(PatternJpeg(64, 48), 10000));
  SetUpTask(kPhoto, nullptr);
  StepUntilState(QTask_ImageDecode::kStateReadFile);
  std::vector<DWORD> readAfterEachStep;
  while (task_.m_State == QTask_ImageDecode::kStateReadFile) {
    task_.RunFor(0);
    // The count is cumulative: two reads of 4096 bytes and one of the remaining 1808. The step
    // that reads the last byte also moves on to closing the file, which ends this loop.
    readAfterEachStep.push_back(task_.m_ReadBytes);
  }
  EXPECT_EQ(readAfterEachStep, (std::vector<DWORD>{4096, 8192, 10000}));
  EXPECT_EQ(task_.m_State, QTask_ImageDecode::kStateCloseFile);
  const std::vector<DWORD> states = RunStepByStep();
  EXPECT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_TRUE(Visited(states, QTask_ImageDecode::kStateRenderStep)) << "sliced runs render through a kit task";
}

// Records the state and the bytes read before each step of a run it does not drive.
class RecordingDecode : public QTask_ImageDecode {
 public:
  int Step() override {
    // Saved before the base class runs, because its step may change m_State.
    states.push_back(m_State);
    const int more = QTask_ImageDecode::Step();
    // Tests the saved state, not m_State: after the last read the task has already moved on, and
    // that read would be missed.
    if (states.back() == kStateReadFile) readAfterReadSteps.push_back(m_ReadBytes);
    return more;
  }
  std::vector<DWORD> states;
  std::vector<DWORD> readAfterReadSteps;
};

TEST_F(ImageDecodeTest, RunToEndReadsTheRestAtOnceAndRendersWithoutAKitTask) {
  WriteDeviceFile(kPhoto, decode_fixture::PaddedTo(PatternJpeg(64, 48), 10000));
  RecordingDecode task;
  // The array size includes the terminating zero, so no + 1 is needed here.
  std::char_traits<char16_t>::copy(task.m_Path, kPhoto, std::size(kPhoto));
  task.UseExternalOutput(block_.data(), kDecodeBufferBytes);
  while (task.m_State != QTask_ImageDecode::kStateReadFile) task.RunFor(0);
  task.RunFor(0);  // one sliced read
  // Takes over in the middle of the read: the remaining 5904 of 10000 bytes come in a single step,
  // so only two counts are recorded.
  task.RunToEnd();
  ASSERT_EQ(task.m_Result, QTask::kResultDone);
  EXPECT_EQ(task.readAfterReadSteps, (std::vector<DWORD>{4096, 10000}));
  EXPECT_FALSE(Visited(task.states, QTask_ImageDecode::kStateRenderStep));
  EXPECT_EQ(task.m_Task, nullptr);
}

TEST_F(ImageDecodeTest, NoMemoryForTheFileBytesDecodesFromTheFile) {
  WriteDeviceFile(kPhoto, PatternJpeg(640, 480, 6));
  SetUpTask(kPhoto, nullptr);
  StepUntilState(QTask_ImageDecode::kStateAllocateFile);
  // Armed for this one step and disarmed right after it, so only the block for the file bytes is
  // refused and the later allocations of the decode succeed.
  host::testing::FailNthAllocation(1);
  task_.RunFor(0);
  host::testing::FailNthAllocation(0);
  EXPECT_EQ(task_.m_FileData.data, nullptr);
  // With no block to read into, the task goes straight to closing the file and skips the read
  // state.
  EXPECT_EQ(task_.m_State, QTask_ImageDecode::kStateCloseFile);
  const std::vector<DWORD> states = RunStepByStep();
  EXPECT_FALSE(Visited(states, QTask_ImageDecode::kStateReadFile));
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_Rotation, 90u) << "the Exif block is read from the file";
  // Orientation 6 turns 640 x 480 on its side, which shows that the rotation was also applied on
  // this path.
  EXPECT_EQ(task_.m_CacheInfo.sourceWidth, 480u);
  EXPECT_EQ(task_.m_CacheInfo.sourceHeight, 640u);
  EXPECT_TRUE(HasWhiteFrame());
}

TEST_F(ImageDecodeTest, NewDecodeIsSavedAndTheCacheHitSkipsTheFileButDrawsTheFrame) {
  WriteDeviceFile(kPhoto, PatternJpeg(640, 480));
  SetUpTask(kPhoto, &cacher_);
  RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_UsedCache, 0);
  EXPECT_EQ(task_.m_NeedSave, 1);
  EXPECT_EQ(Count(u"SaveImageCache \\My Documents\\photo.jpg"), 1u);
  // Separates the two runs in the log: the counts below must see only the second.
  capture_.Clear();

  // Refills the block as well, so the frame found below cannot be left over from the first decode.
  SetUpTask(kPhoto, &cacher_);
  const std::vector<DWORD> states = RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_UsedCache, 1);
  EXPECT_EQ(task_.m_NeedSave, 0);
  // Visiting one of these states would mean that the hit still did work of a full decode.
  for (DWORD skipped : {5u, 6u, 8u, 9u, 10u, 11u, 12u}) EXPECT_FALSE(Visited(states, skipped)) << skipped;
  EXPECT_EQ(task_.m_ReadBytes, 0u);
  EXPECT_EQ(Count(u"Use Cache 640,480 256,256"), 1u);
  EXPECT_EQ(Count(u"SaveImageCache"), 0u);
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, 256u);
  EXPECT_EQ(task_.m_CacheInfo.cachedHeight, 256u);
  EXPECT_TRUE(HasWhiteFrame());
}

TEST_F(ImageDecodeTest, CachedJpegThatDoesNotOpenIsDecodedAndSavedAgain) {
  WriteDeviceFile(kPhoto, PatternJpeg(640, 480));
  // The entry has plausible sizes but 3000 bytes that are no JPEG, so the lookup succeeds and the
  // failure comes only when the cached picture is opened.
  StoreEntry(kPhoto, SavedSizes(640, 480, 256, 256), std::string(3000, '\x5A'));
  SetUpTask(kPhoto, &cacher_);
  const std::vector<DWORD> states = RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_TRUE(Visited(states, QTask_ImageDecode::kStateOpenCached));
  EXPECT_TRUE(Visited(states, QTask_ImageDecode::kStateReadFile));
  EXPECT_EQ(task_.m_UsedCache, 0);
  EXPECT_EQ(Count(u"SaveImageCache \\My Documents\\photo.jpg"), 1u);

  // A second run proves the repair: it can use the cache only if the first one stored a readable
  // entry.
  SetUpTask(kPhoto, &cacher_);
  task_.RunToEnd();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_UsedCache, 1) << "the fresh entry replaced the damaged one";
}

TEST_F(ImageDecodeTest, CacheEntryTooLargeForTheBlockCountsAsAMiss) {
  WriteDeviceFile(kPhoto, PatternJpeg(640, 480));
  // The entry is a valid JPEG, but 600 x 600 pixels of two bytes need 720000 bytes, more than the
  // lent block holds. The size must be checked before rendering.
  StoreEntry(kPhoto, SavedSizes(640, 480, 600, 600), PatternJpeg(600, 600));
  SetUpTask(kPhoto, &cacher_);
  const std::vector<DWORD> states = RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_TRUE(Visited(states, QTask_ImageDecode::kStateOpenCached));
  EXPECT_EQ(task_.m_UsedCache, 0);
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, 256u);
  EXPECT_EQ(task_.m_CacheInfo.cachedHeight, 256u);
  EXPECT_EQ(Count(u"Cached picture 600 x 600 does not fit its block."), 1u);
  EXPECT_EQ(Count(u"SaveImageCache \\My Documents\\photo.jpg"), 1u);
  // The replacement texture ends at byte 131072; from there on the filler must be intact, so the
  // oversized picture wrote nothing either.
  EXPECT_TRUE(std::all_of(block_.begin() + 256 * 256 * 2, block_.end(), [](BYTE b) { return b == kUntouched; }))
      << "nothing written past the texture";
}

TEST_F(ImageDecodeTest, PreRenderedPictureIsRenderedAtItsOwnSizeWithoutFrame) {
  WriteDeviceFile(kPreRendered, PatternJpeg(240, 320));
  SetUpTask(kPhoto, nullptr);
  // Set after SetUpTask because that call resets the task. The test writes no file at kPhoto, so
  // success also shows that the item's own file was not needed.
  std::char_traits<char16_t>::copy(task_.m_PreRenderedPath, kPreRendered, std::size(kPreRendered));
  task_.m_CacheInfo.sourceWidth = 480;
  task_.m_CacheInfo.sourceHeight = 640;
  const std::vector<DWORD> states = RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  for (DWORD skipped : {2u, 3u, 4u, 8u, 9u, 11u, 12u}) EXPECT_FALSE(Visited(states, skipped)) << skipped;
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, 240u);
  EXPECT_EQ(task_.m_CacheInfo.cachedHeight, 320u);
  EXPECT_EQ(task_.m_CacheInfo.pixels.stride, 480u);
  // 240 pixels make a row of 480 bytes, and 320 rows make 153600 bytes: the picture keeps its own
  // size instead of a texture size.
  EXPECT_EQ(task_.m_CacheInfo.pixels.size, 480u * 320u);
  EXPECT_EQ(task_.m_CacheInfo.sourceWidth, 480u) << "the listed source size stays";
  EXPECT_EQ(task_.m_CacheInfo.sourceHeight, 640u);
  EXPECT_EQ(task_.m_SourceAspect, task_.m_ClassAspect);
  // The middles of the top and left edges are enough here, as a frame would make both pure white.
  EXPECT_NE(PixelAt(120, 0), 0xFFFF) << "no white frame";
  EXPECT_NE(PixelAt(0, 160), 0xFFFF);
  EXPECT_EQ(Count(u"Load from cache file. \\Application Data\\ZAV\\ZAV ALBUM\\thumb.jpg"), 1u);
}

// The pre-rendered picture cannot be rendered into the decode buffer; the item's own
// file is decoded in the normal way instead, with the image cache of that decode.
TEST_F(ImageDecodeTest, PreRenderedPictureTooLargeForTheBlockGivesWayToTheItemsOwnFile) {
  WriteDeviceFile(kPreRendered, PatternJpeg(600, 600));
  WriteDeviceFile(kPhoto, PatternJpeg(640, 480));
  SetUpTask(kPhoto, nullptr);
  std::char_traits<char16_t>::copy(task_.m_PreRenderedPath, kPreRendered, std::size(kPreRendered));
  task_.m_CacheInfo.sourceWidth = 600;
  task_.m_CacheInfo.sourceHeight = 600;
  // Kept apart from the task's cacher, which is null here: it comes into use only when the task
  // falls back to the item's own file.
  task_.m_OwnFileCacher = &cacher_;
  const std::vector<DWORD> states = RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_TRUE(Visited(states, QTask_ImageDecode::kStateCacheLookup));
  EXPECT_TRUE(Visited(states, QTask_ImageDecode::kStateOrientation));
  // The listed 600 x 600 described the pre-rendered picture's shape; the fallback has to replace
  // it, or the crop and the saved entry would rest on a wrong size.
  EXPECT_EQ(task_.m_CacheInfo.sourceWidth, 640u) << "the file's own size, not the listed one";
  EXPECT_EQ(task_.m_CacheInfo.sourceHeight, 480u);
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, 256u);
  EXPECT_EQ(task_.m_CacheInfo.cachedHeight, 256u);
  EXPECT_EQ(PixelAt(128, 0), 0xFFFF) << "the white frame of a normal decode";
  EXPECT_TRUE(std::all_of(block_.begin() + 256 * 256 * 2, block_.end(), [](BYTE b) { return b == kUntouched; }))
      << "nothing written past the texture";
  EXPECT_EQ(Count(u"Pre-rendered picture 600 x 600 does not fit its block, decoding \\My Documents\\photo.jpg"),
            1u);
  EXPECT_EQ(Count(u"SaveImageCache \\My Documents\\photo.jpg"), 1u);
}

TEST_F(ImageDecodeTest, PreRenderedPictureTooLargeForTheBlockFailsWhenTheOwnFileDoesNotDecode) {
  WriteDeviceFile(kPreRendered, PatternJpeg(600, 600));
  // With the picture too large and no file to fall back on, both ways are closed. The task must
  // fail without having written a byte to the block.
  SetUpTask(kPhoto, nullptr);  // no file at kPhoto
  std::char_traits<char16_t>::copy(task_.m_PreRenderedPath, kPreRendered, std::size(kPreRendered));
  task_.m_CacheInfo.sourceWidth = 600;
  task_.m_CacheInfo.sourceHeight = 600;
  task_.RunToEnd();
  EXPECT_EQ(task_.m_Result, QTask::kResultFailed);
  EXPECT_TRUE(BlockUntouched());
}

TEST_F(ImageDecodeTest, OutputBlockOfItsOwnIsAllocatedToThePictureSize) {
  WriteDeviceFile(kPreRendered, PatternJpeg(500, 500));
  // SetUpTask is not used because it would lend the task the test's block. Without one the task
  // allocates its own, sized by the picture: 500 pixels make 1000 bytes per row, times 500 rows.
  task_.Reset();
  std::char_traits<char16_t>::copy(task_.m_Path, kPhoto, std::size(kPhoto));
  std::char_traits<char16_t>::copy(task_.m_PreRenderedPath, kPreRendered, std::size(kPreRendered));
  task_.RunToEnd();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  // Zero marks the block as the task's own, to be released with it.
  EXPECT_EQ(task_.m_CacheInfo.pixels.notOwned, 0);
  EXPECT_EQ(task_.m_CacheInfo.pixels.size, 1000u * 500u);
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, 500u);
}

TEST_F(ImageDecodeTest, FullImageKeepsTheCropRectangleButRendersTheWholePicture) {
  WriteDeviceFile(kPhoto, Jpeg(2000, 1000, LeftBand));
  SetUpTask(kPhoto, nullptr);
  // Set after the reset inside SetUpTask; the second run below does not set it and gets the
  // cropped texture.
  task_.m_FullImage = 1;
  RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_EQ(task_.m_Crop.x, 86);
  EXPECT_EQ(task_.m_Crop.y, 0);
  EXPECT_EQ(task_.m_Crop.width, 1827);
  EXPECT_EQ(task_.m_Crop.height, 1000);
  EXPECT_EQ(task_.m_CacheInfo.cachedWidth, 256u);
  EXPECT_EQ(task_.m_CacheInfo.cachedHeight, 128u);
  // The white band is 80 of 2000 columns, about 10 of 256 in the whole picture, so column 4 lies
  // inside it. The crop starts at column 86, past the band, so the same pixel is dark in the
  // cropped texture. Column 4 is also clear of the one-pixel frame.
  EXPECT_TRUE(IsBright(PixelAt(4, 64))) << "the band left of the crop is rendered";
  EXPECT_NE(PixelAt(128, 0), 0xFFFF) << "no white frame";

  SetUpTask(kPhoto, nullptr);  // the same picture as a texture is cropped
  RunStepByStep();
  ASSERT_EQ(task_.m_Result, QTask::kResultDone);
  EXPECT_FALSE(IsBright(PixelAt(4, 64)));
  EXPECT_TRUE(HasWhiteFrame());
}

TEST_F(ImageDecodeTest, ResetMidwayReleasesTheFile) {
  WriteDeviceFile(kPhoto, decode_fixture::PaddedTo(PatternJpeg(64, 48), 10000));
  SetUpTask(kPhoto, nullptr);
  StepUntilState(QTask_ImageDecode::kStateReadFile);
  // Reads 4096 of the 10000 bytes, which leaves the file open and its block partly filled when
  // Reset comes.
  task_.RunFor(0);
  EXPECT_FALSE(DeleteFileW(kPhoto)) << "the open source file holds off deletion";
  task_.Reset();
  EXPECT_FALSE(task_.m_File.IsValid());
  EXPECT_EQ(task_.m_FileData.data, nullptr);
  EXPECT_EQ(task_.m_State, QTask_ImageDecode::kStateFormat);
  // Deleting works now, which proves that the system handle was closed and not merely forgotten by
  // the task.
  EXPECT_TRUE(DeleteFileW(kPhoto));
}

}  // namespace
