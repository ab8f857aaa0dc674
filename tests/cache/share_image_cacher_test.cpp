// The image cacher: saving a rendered texture as a JPEG entry, reading it back,
// damaged entries, and the lazy start.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "cache_entries.h"
#include "cache_fixture.h"
#include "engine/ImageCacheSave.h"
#include "engine/ShareImageCacher.h"
#include "engine/caps/Session.h"
#include "platform/clock.h"

namespace {

using namespace cache_test;

// Follows a rendered RGB565 texture through the image cacher: SaveImageCache() encodes it as a
// JPEG, puts the entry header before it and stores both in a slot, and GetImageCache() reads the
// entry back, checks it and gives the JPEG to the caller's info. ImageCacheSave does the same save
// in steps. The cachers of a test share the files on disk, and a cacher starts its store at the
// first use. Infos that received a JPEG are Reset() at the end of a test. The test of failed
// starts also replaces the clock, which it has to put back.
constexpr char16_t kPhoto[] = u"\\My Pictures\\beach.jpg";
constexpr FILETIME kPhotoTime{0x89ABCDEFu, 0x01DA1234u};

// A smooth RGB565 picture, which JPEG keeps close; noise when asked, which it cannot shrink.
void FillTexture(CodecBuffer& pixels, DWORD width, DWORD height, bool noise) {
  ASSERT_TRUE(pixels.AllocateImage(width, height));
  // A fixed seed gives the same noise in each run, so the size of its JPEG doesn't vary by chance.
  std::srand(1);
  for (DWORD y = 0; y < height; ++y) {
    // Rows are found by the stride, which may be larger than the width times two bytes.
    auto* row = reinterpret_cast<WORD*>(pixels.data + y * pixels.stride);
    for (DWORD x = 0; x < width; ++x) {
      // Red grows from left to right and green from top to bottom, scaled to their 5 and 6 bits:
      // at width 256 the last column gives 255 * 31 / 256 = 30. Blue stays at 16.
      const WORD red = noise ? std::rand() & 31 : static_cast<WORD>(x * 31 / width);
      const WORD green = noise ? std::rand() & 63 : static_cast<WORD>(y * 63 / height);
      const WORD blue = noise ? std::rand() & 31 : 16;
      row[x] = static_cast<WORD>(red << 11 | green << 5 | blue);
    }
  }
}

ImageCacheInfo TextureInfo(DWORD width, DWORD height, bool noise = false) {
  ImageCacheInfo info = SavedSizes(1600, 1200, width, height);
  FillTexture(info.pixels, width, height, noise);
  return info;
}

// The largest difference of any colour channel between a JPEG and the pixels it came from.
int LargestChannelError(const CapsBuffer* jpeg, const CodecBuffer& original, DWORD width, DWORD height) {
  CodecSession session = {};
  // A failure returns 1000, far above the 31 that a real difference can reach, so the caller's
  // limit fails too.
  if (!session.OpenBuffer(jpeg, CAPS_FORMAT_JPEG)) return 1000;
  CodecBuffer decoded = {};
  if (!decoded.AllocateImage(width, height)) return 1000;
  CapsRawImage target{decoded.AsCapsBuffer(), static_cast<int32_t>(width), static_cast<int32_t>(height),
                      static_cast<int32_t>(decoded.stride), CAPS_COLOUR_RGB565};
  if (!session.Render(&target, nullptr)) return 1000;
  int largest = 0;
  for (DWORD y = 0; y < height; ++y) {
    const auto* a = reinterpret_cast<const WORD*>(original.data + y * original.stride);
    const auto* b = reinterpret_cast<const WORD*>(decoded.data + y * decoded.stride);
    for (DWORD x = 0; x < width; ++x) {
      // Green has 6 bits, so its difference is halved to the scale of the other two: 6 steps of
      // green count as 3.
      largest = std::max({largest, std::abs((a[x] >> 11) - (b[x] >> 11)),
                          std::abs(((a[x] >> 5) & 63) - ((b[x] >> 5) & 63)) / 2, std::abs((a[x] & 31) - (b[x] & 31))});
    }
  }
  return largest;
}

class ShareImageCacherTest : public LoggedCacheTest {};

TEST_F(ShareImageCacherTest, SavedTextureReadsBackAsItsJpeg) {
  ShareImageCacher cacher;
  ImageCacheInfo saved = TextureInfo(256, 128);
  ASSERT_TRUE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  ASSERT_NE(saved.jpeg, nullptr);  // the save leaves its JPEG in the info
  const DWORD jpegBytes = saved.jpeg->size;
  EXPECT_EQ(Count(u"SaveImageCache \\My Pictures\\beach.jpg"), 1u);
  EXPECT_EQ(Count(u"Cache Size: " + [&] {
              // The logged size is the whole entry, with 40 header bytes added to the JPEG. The
              // digits are plain ASCII, so widening them one by one gives the UTF-16 text of the
              // log.
              const std::string digits = std::to_string(jpegBytes + 40);
              return std::u16string(digits.begin(), digits.end());
            }()),
            1u);
  EXPECT_EQ(Count(u"SaveImageCache "), 2u);  // the path line and the times line

  ImageCacheInfo read = LookupRequest();
  ASSERT_TRUE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  EXPECT_EQ(Count(u"GetImageCache \\My Pictures\\beach.jpg"), 1u);
  EXPECT_EQ(read.limitWidth, 512);
  EXPECT_EQ(read.sourceWidth, 1600u);
  EXPECT_EQ(read.cachedWidth, 256u);
  EXPECT_EQ(read.cachedHeight, 128u);
  ASSERT_NE(read.jpeg, nullptr);
  ASSERT_EQ(read.jpeg->size, jpegBytes);
  EXPECT_EQ(std::memcmp(read.jpeg->data, saved.jpeg->data, jpegBytes), 0);
  // JPEG is lossy, so up to 3 steps of 31 are allowed; the bytes themselves were compared exactly
  // above.
  EXPECT_LE(LargestChannelError(read.jpeg, saved.pixels, 256, 128), 3);

  // The entry on disk: the header, then the JPEG.
  const std::string slots = ReadDeviceFile(kDataPath);
  ImageCacheEntryHeader header;
  // The first entry lies in slot 0, right after the four code bytes of the data file.
  std::memcpy(&header, slots.data() + 4, sizeof header);
  EXPECT_EQ(header.sign, 0x13579247u);
  EXPECT_EQ(header.jpegBytes, jpegBytes);
  EXPECT_EQ(header.checksum, ImageCacheEntryChecksum(header));
  saved.Reset();
  read.Reset();
}

// A save a step at a time: the encoding in pieces, the entry stored only in the last
// step, the same bytes as the one-call save; a save dropped halfway stores nothing.
TEST_F(ShareImageCacherTest, ASaveInStepsStoresTheEntryInItsLastStep) {
  constexpr char16_t kOther[] = u"\\My Pictures\\dunes.jpg";
  ShareImageCacher cacher;
  // The same picture saved in one call under another path gives the bytes to compare with, and
  // can't be mistaken for the stepped entry.
  ImageCacheInfo whole = TextureInfo(256, 256);
  ASSERT_TRUE(cacher.SaveImageCache(kOther, kPhotoTime, whole));

  ImageCacheInfo stepped = TextureInfo(256, 256);
  ImageCacheSave save;
  EXPECT_TRUE(save.Idle());
  ASSERT_TRUE(save.Begin(cacher, kPhoto, kPhotoTime, stepped));
  int steps = 0;
  bool more = true;
  while (more) {
    ImageCacheInfo probe = LookupRequest();
    // Asked before each step, also the last one, so the entry can't have become visible before the
    // step that ends the save.
    EXPECT_FALSE(cacher.GetImageCache(kPhoto, kPhotoTime, probe)) << "stored before step " << steps;
    probe.Reset();
    // Step returns true while work is left. The call that returns false is the one that stored the
    // entry.
    more = save.Step();
    ++steps;
  }
  EXPECT_TRUE(save.Succeeded());
  EXPECT_GE(steps, 3);  // the encoding in more than one piece, then the store
  ImageCacheInfo read = LookupRequest();
  ASSERT_TRUE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  ASSERT_EQ(read.jpeg->size, whole.jpeg->size);
  EXPECT_EQ(std::memcmp(read.jpeg->data, whole.jpeg->data, whole.jpeg->size), 0);

  constexpr char16_t kDropped[] = u"\\My Pictures\\cliff.jpg";
  ImageCacheInfo dropped = TextureInfo(256, 256);
  // The finished save object is used again, so Begin must work after a completed save.
  ASSERT_TRUE(save.Begin(cacher, kDropped, kPhotoTime, dropped));
  // True means that the encoding is under way but not done, which is the state Cancel has to drop.
  ASSERT_TRUE(save.Step());
  save.Cancel();
  EXPECT_TRUE(save.Idle());
  ImageCacheInfo missing = LookupRequest();
  EXPECT_FALSE(cacher.GetImageCache(kDropped, kPhotoTime, missing));
  whole.Reset();
  stepped.Reset();
  dropped.Reset();
  read.Reset();
  missing.Reset();
}

TEST_F(ShareImageCacherTest, MissIsAFailedRead) {
  ShareImageCacher cacher;
  ImageCacheInfo read = LookupRequest();
  EXPECT_FALSE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  EXPECT_EQ(read.jpeg, nullptr);
  FILETIME other = kPhotoTime;
  other.dwLowDateTime += 1;  // the file changed: a new key
  ImageCacheInfo saved = TextureInfo(64, 64);
  ASSERT_TRUE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  // The path is stored now, but the time differs by one unit, so the entry of the older file isn't
  // served.
  EXPECT_FALSE(cacher.GetImageCache(kPhoto, other, read));
  saved.Reset();
}

TEST_F(ShareImageCacherTest, TextureTooLargeForASlotIsNotStored) {
  ShareImageCacher cacher;
  // Noise hardly compresses. With 40 header bytes, a slot of 73728 bytes has room for a JPEG of at
  // most 73688.
  ImageCacheInfo saved = TextureInfo(512, 512, /*noise=*/true);
  EXPECT_FALSE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  // Only the storing failed; the encoded JPEG is still in the info, and its size shows why.
  ASSERT_NE(saved.jpeg, nullptr);
  EXPECT_GT(saved.jpeg->size + 40, file_cache_table::kSlotSize);
  EXPECT_EQ(Count(u"elog .\\ShareImageCacher"), 1u);
  ImageCacheInfo read = LookupRequest();
  EXPECT_FALSE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  saved.Reset();
}

TEST_F(ShareImageCacherTest, DamagedEntryIsRejectedAndReplacedByTheNextSave) {
  ShareImageCacher cacher;
  ImageCacheInfo saved = TextureInfo(128, 128);
  ASSERT_TRUE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  // Flips the lowest bit of the source height, behind 4 code bytes and 20 header bytes: 1200
  // becomes 1201. That is a believable size, so only the checksum can tell.
  const BYTE flipped = static_cast<BYTE>(ReadDeviceFile(kDataPath)[4 + 20] ^ 0x01);  // the source height
  Patch(kDataPath, 4 + 20, &flipped, 1);
  ImageCacheInfo read = LookupRequest();
  EXPECT_FALSE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  EXPECT_EQ(Count(u"Cache header checksum is NG."), 1u);
  EXPECT_EQ(read.cachedWidth, 0u);

  // The damaged entry doesn't block its key: the save replaces it, and the next read succeeds.
  ASSERT_TRUE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  EXPECT_TRUE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  saved.Reset();
  read.Reset();
}

TEST_F(ShareImageCacherTest, FirstUseFromManyThreadsStartsTheStoreOnce) {
  ShareImageCacher cacher;
  // A gate for the threads: each takes one off and waits for 0, so the first uses happen as close
  // together as possible.
  std::atomic<int> waiting{8};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      ImageCacheInfo read = LookupRequest();
      // The result is ignored because the store is empty and a miss is expected; the call is made
      // for the start it causes.
      cacher.GetImageCache(kPhoto, kPhotoTime, read);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Count(u"ShareImageCacher invalid."), 0u);
  // A second start inside the race could take the first one's marker for that of a crash and
  // rebuild; no such line may appear.
  EXPECT_EQ(Count(u"Abnormal closed."), 0u);
  ImageCacheInfo saved = TextureInfo(64, 64);
  EXPECT_TRUE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  saved.Reset();
}

TEST_F(ShareImageCacherTest, SecondCacherSharesTheRunningOnesStore) {
  ShareImageCacher first;
  ImageCacheInfo saved = TextureInfo(64, 64);
  ASSERT_TRUE(first.SaveImageCache(kPhoto, kPhotoTime, saved));
  ShareImageCacher second;
  ImageCacheInfo read = LookupRequest();
  EXPECT_TRUE(second.GetImageCache(kPhoto, kPhotoTime, read));
  EXPECT_EQ(Count(u"ShareImageCacher invalid."), 0u);
  // The first cacher gives up its store while the second still uses it, so the read below must not
  // depend on the first.
  first.Release();
  first.Release();  // nothing left to release
  EXPECT_TRUE(second.GetImageCache(kPhoto, kPhotoTime, read));
  saved.Reset();
  read.Reset();
}

TEST_F(ShareImageCacherTest, FailedStartIsSaidOnceAndTriedAgainAtABoundedRate) {
  // With the clock standing still, the 100 calls below all fall into one waiting time, however
  // slowly they run.
  platform::testing::UseTestClock(5000, SYSTEMTIME{2026, 12, 6, 19, 6, 0, 0, 0});
  // The data file's place holds a folder: no start can open it, nor delete it.
  const std::u16string data = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_C";
  std::filesystem::create_directories(DiskPathOf(data));
  ShareImageCacher cacher;
  ImageCacheInfo saved = TextureInfo(64, 64);
  for (int use = 0; use < 50; ++use) {
    ImageCacheInfo read = LookupRequest();
    EXPECT_FALSE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
    EXPECT_FALSE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  }
  EXPECT_EQ(Count(u"ShareImageCacher invalid."), 1u);
  // Each attempt to start logs one failed creation, so this count gives the number of attempts.
  const std::size_t attempts = Count(u"!!!!! CreateOneFile");
  EXPECT_EQ(attempts, 1u);

  // One millisecond short of the wait nothing is tried; the next millisecond brings the second
  // attempt.
  platform::testing::AdvanceTestClock(ShareImageCacher::kStartRetryMs - 1);
  EXPECT_FALSE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  EXPECT_EQ(Count(u"!!!!! CreateOneFile"), attempts);
  platform::testing::AdvanceTestClock(1);
  EXPECT_FALSE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  EXPECT_EQ(Count(u"!!!!! CreateOneFile"), 2 * attempts);
  // The second failure is tried but not reported again, so a lasting fault doesn't fill the log.
  EXPECT_EQ(Count(u"ShareImageCacher invalid."), 1u);

  // Once the store can start, the next attempt after the wait uses it.
  std::filesystem::remove(DiskPathOf(data));
  // The failed second attempt began a new wait, so the clock has to move by a full one again.
  platform::testing::AdvanceTestClock(ShareImageCacher::kStartRetryMs);
  EXPECT_TRUE(cacher.SaveImageCache(kPhoto, kPhotoTime, saved));
  ImageCacheInfo read = LookupRequest();
  EXPECT_TRUE(cacher.GetImageCache(kPhoto, kPhotoTime, read));
  // The test clock holds for the whole process and would otherwise stay in force for later tests.
  platform::testing::UseRealClock();
  saved.Reset();
  read.Reset();
}

}  // namespace
