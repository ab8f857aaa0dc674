/*
 * Drives CZAVAlbumModule through the two calls that turn a device path into a BMP block, one for
 * pictures and one for video thumbnails, and checks the pixels, the reported source size and the
 * log. Test images and videos are generated with known colours, so the hue found at a pixel tells
 * which source was decoded and how it was cropped or turned. The fixture's helpers copy each
 * returned block into a Bmp and free it, so the tests work on plain bytes. Cache behaviour is
 * judged by counting log texts, which makes the exact wording of the engine's log lines part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cache/cache_entries.h"
#include "cache/damaged_jpeg.h"
#include "engine/ZAVAlbumModule.h"
#include "foundation/CountedAllocation.h"
#include "support/logged_test.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/wide.h"
#include "platform/video_thumbnailer.h"
#include "platform/video_thumbnailer_testing.h"
#include "support/test_images.h"
#include "support/test_video.h"

namespace {

using test_images::Bytes;
using test_images::Image;

// An in-memory BMP handed out by a builder, copied and given back.
struct Bmp {
  std::vector<BYTE> bytes;

  // Copies four bytes instead of casting the pointer, because the header fields read here sit at
  // offsets 2, 10, 18 and 22, which are not multiples of 4. The caller must keep offset + 4 within
  // the block.
  DWORD Word(std::size_t offset) const {
    DWORD value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
  }
  // A BMP has a 14-byte file header followed by the info header, whose width and height fields lie
  // 4 and 8 bytes in: 14 + 4 = 18 and 14 + 8 = 22.
  DWORD Width() const { return Word(18); }
  DWORD Height() const { return Word(22); }
  // The RGB565 word of pixel (x, y), y counted from the top row.
  std::uint16_t Pixel(DWORD x, DWORD y) const {
    // BMP rows are padded to a multiple of 4 bytes. A width of 256 gives (512 + 3) / 4 * 4 = 512,
    // with no padding; a width of 3 gives (6 + 3) / 4 * 4 = 8, with two bytes of it.
    const DWORD rowBytes = (2 * Width() + 3) / 4 * 4;
    std::uint16_t word;
    // Pixels start at byte 66, the offset TakeBmp checks, and the bottom row is stored first, so y
    // is flipped: with a height of 128, y = 0 reads stored row 127. Neither x nor y is checked
    // against the size.
    std::memcpy(&word, bytes.data() + 66 + (Height() - 1 - y) * rowBytes + x * 2, 2);
    return word;
  }
};

enum class Hue { kRed, kGreen, kBlue };

// Whether an RGB565 word is clearly the hue.
bool Is(std::uint16_t word, Hue hue) {
  // The word splits into 5 bits of red, 6 of green and 5 of blue, so green runs to 63 and its
  // limits are about twice those of the others. The limits leave room for the small shifts of
  // lossy coding: pure red, 0xF800, gives 31, 0, 0 and a slightly dulled 27, 7, 3 still counts as
  // red.
  const int red = word >> 11;
  const int green = (word >> 5) & 0x3F;
  const int blue = word & 0x1F;
  switch (hue) {
    case Hue::kRed: return red > 22 && green < 20 && blue < 10;
    case Hue::kGreen: return red < 10 && green > 44 && blue < 10;
    case Hue::kBlue: return red < 10 && green < 20 && blue > 22;
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return false;
}

Image Solid(std::uint32_t width, std::uint32_t height, test_images::Rgb colour) {
  return test_images::Filled(width, height, [colour](std::uint32_t, std::uint32_t) { return colour; });
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 640 × 480 red JPEG whose Exif block holds a 160 × 120 blue thumbnail.
std::string JpegWithBlueThumbnail() {
  // The thumbnail and the full picture have different colours and sizes, so a test can tell from
  // either one which of the two was decoded.
  const Bytes thumbnail = test_images::EncodeJpeg(Solid(160, 120, test_images::kBlue));
  return AsString(test_images::JpegWithExif(Solid(640, 480, test_images::kRed), test_images::MakeExif(1, thumbnail)));
}

// A 2000 × 1000 PNG: red in the 167 columns on each side that the crop removes, green between.
std::string WidePng() {
  // The green part spans x = 167 to 1832, which is 1666 columns. A crop that is off to one side or
  // too wide brings red into the result, where the hue checks near the edges find it.
  return AsString(test_images::EncodePng(test_images::Filled(2000, 1000, [](std::uint32_t x, std::uint32_t) {
    return x < 167 || x >= 1833 ? test_images::kRed : test_images::kGreen;
  })));
}

class PicturesByPathTest : public LoggedTest {
 protected:
  void TearDown() override {
    // The bit depth outlives a single test, so it is put back to 24 here, even after a test that
    // stopped at a failed assertion. Otherwise later tests would get 16-bit bitmaps.
    platform::testing::SetVideoThumbnailBitsPerPixel(24);
    LoggedTest::TearDown();
  }

  // Gives false and leaves bmp as it was when the module refuses the path. On success the block
  // passes to TakeBmp, which frees it.
  static bool Picture(CZAVAlbumModule& module, const char16_t* path, Bmp* bmp) {
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!module.GetImageBitmap(path, &block, &size)) return false;
    return TakeBmp(block, size, bmp);
  }

  static bool VideoThumbnail(CZAVAlbumModule& module, const char16_t* path, Bmp* bmp) {
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!module.GetVideoThumbnail(path, &block, &size)) return false;
    return TakeBmp(block, size, bmp);
  }

  // Takes over the block: the bytes are copied first and the block is then released with
  // CountedFree, so the caller must not use or free it afterwards. A wrong header is reported as a
  // test failure but still gives true; only a null block gives false.
  static bool TakeBmp(BYTE* block, DWORD size, Bmp* bmp) {
    EXPECT_NE(block, nullptr);
    if (!block) return false;
    bmp->bytes.assign(block, block + size);
    CountedFree(block);
    EXPECT_EQ(bmp->bytes[0], 'B');
    // Bytes 2 to 5 of a BMP hold the size of the whole file and bytes 10 to 13 the offset of the
    // pixels. Pixel relies on that offset being 66.
    EXPECT_EQ(bmp->Word(2), size);
    EXPECT_EQ(bmp->Word(10), 66u);
    return true;
  }
};

}  // namespace

TEST_F(PicturesByPathTest, AJpegWithAnExifThumbnailIsBuiltFromTheThumbnail) {
  WriteDeviceFile(u"\\My Pictures\\thumbed.jpg", JpegWithBlueThumbnail());
  CZAVAlbumModule module;
  Bmp bmp;
  ASSERT_TRUE(Picture(module, u"\\My Pictures\\thumbed.jpg", &bmp));
  // The size is the thumbnail's; decoding the main picture would have given 640 × 480.
  EXPECT_EQ(module.SourceWidth(), 160u);
  EXPECT_EQ(module.SourceHeight(), 120u);
  EXPECT_EQ(bmp.Width(), 256u);  // exactly 1.3333334: no crop, the default texture
  EXPECT_EQ(bmp.Height(), 256u);
  EXPECT_TRUE(Is(bmp.Pixel(128, 128), Hue::kBlue)) << std::hex << bmp.Pixel(128, 128);
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFFFF);  // the white frame
  EXPECT_EQ(bmp.Pixel(255, 255), 0xFFFF);
  // A picture built from its Exif thumbnail goes round the cache entirely: it is neither looked up
  // nor saved.
  EXPECT_EQ(Count(u"GetImageCache"), 0u);
  EXPECT_EQ(Count(u"SaveImageCache"), 0u);
  EXPECT_EQ(Count(u"GIB \\My Pictures\\thumbed.jpg"), 1u);
}

TEST_F(PicturesByPathTest, WithRadovNoExifThumbTheWholeFileIsDecodedAndSaved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the setting is read once per process
  // The statement runs in a child process, whose failed checks would not be seen here, so each one
  // ends the child with its own exit code. A failing test thus shows which step went wrong, and
  // only code 0 passes. The registry value has to be set before the first picture is built, since
  // that is when the module reads it. The second file exists so that the later request cannot be
  // answered from the first one's cache entry.
  EXPECT_EXIT(
      {
        ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"radov_no_exif_thumb", 1), S_OK);
        WriteDeviceFile(u"\\My Pictures\\thumbed.jpg", JpegWithBlueThumbnail());
        WriteDeviceFile(u"\\My Pictures\\second.jpg", JpegWithBlueThumbnail());
        CZAVAlbumModule module;
        Bmp bmp;
        if (!Picture(module, u"\\My Pictures\\thumbed.jpg", &bmp)) std::exit(1);
        if (module.SourceWidth() != 640 || module.SourceHeight() != 480) std::exit(2);
        if (!Is(bmp.Pixel(128, 128), Hue::kRed)) std::exit(3);
        if (Count(u"GetImageCache \\My Pictures\\thumbed.jpg") != 1) std::exit(4);
        if (Count(u"SaveImageCache \\My Pictures\\thumbed.jpg") != 1) std::exit(5);
        // The value is not read again: 0 now changes nothing in this process.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"radov_no_exif_thumb", 0);
        if (!Picture(module, u"\\My Pictures\\second.jpg", &bmp)) std::exit(6);
        if (module.SourceWidth() != 640) std::exit(7);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PicturesByPathTest, AWidePngIsCroppedToItsClassAndSaved) {
  WriteDeviceFile(u"\\My Pictures\\wide.png", WidePng());
  CZAVAlbumModule module;
  Bmp bmp;
  ASSERT_TRUE(Picture(module, u"\\My Pictures\\wide.png", &bmp));
  EXPECT_EQ(module.SourceWidth(), 2000u);
  EXPECT_EQ(module.SourceHeight(), 1000u);
  EXPECT_EQ(bmp.Width(), 256u);  // r = 2.0 with a zero resolution word
  EXPECT_EQ(bmp.Height(), 128u);
  // Each row is 256 × 2 = 512 bytes and needs no padding, so the block holds 66 + 65536 = 65602
  // bytes.
  EXPECT_EQ(bmp.bytes.size(), 66u + 512u * 128u);
  // The crop of 1666 × 1000 at x 167 leaves only green inside the white frame.
  for (DWORD x : {1u, 2u, 128u, 253u, 254u}) EXPECT_TRUE(Is(bmp.Pixel(x, 64), Hue::kGreen)) << x;
  // Together with the green found at x = 1, this shows that the frame is exactly one pixel wide.
  EXPECT_EQ(bmp.Pixel(0, 64), 0xFFFF);
  EXPECT_EQ(Count(u"SaveImageCache \\My Pictures\\wide.png"), 1u);

  // The entry holds the source size and the texture.
  ImageCacheInfo entry = cache_test::LookupRequest();
  // The lookup takes the file's last write time as well as its path, so the time is read from the
  // same file the module has just decoded.
  ASSERT_TRUE(module.ImageCacher().GetImageCache(u"\\My Pictures\\wide.png",
                                                 cache_test::LastWriteTimeOf(u"\\My Pictures\\wide.png"), entry));
  EXPECT_EQ(entry.sourceWidth, 2000u);
  EXPECT_EQ(entry.sourceHeight, 1000u);
  EXPECT_EQ(entry.cachedWidth, 256u);
  EXPECT_EQ(entry.cachedHeight, 128u);
  EXPECT_EQ(entry.limitWidth, 512);
  // Releases the pixels the lookup placed in the entry.
  entry.Reset();
}

TEST_F(PicturesByPathTest, APictureFoundInTheCacheIsTakenAsItIs) {
  WriteDeviceFile(u"\\My Pictures\\wide.png", WidePng());
  CZAVAlbumModule module;
  Bmp first;
  ASSERT_TRUE(Picture(module, u"\\My Pictures\\wide.png", &first));
  // Taken after the first build, which saves the entry, so that any further save by the second
  // request shows up.
  const std::size_t saves = Count(u"SaveImageCache");

  Bmp second;
  ASSERT_TRUE(Picture(module, u"\\My Pictures\\wide.png", &second));
  // The line gives the source size and then the texture size. It is logged once, by the second
  // request, as the first one found no entry.
  EXPECT_EQ(Count(u"GIB Use Cache 2000,1000 256,128"), 1u);
  EXPECT_EQ(Count(u"SaveImageCache"), saves);
  // The source size comes from the entry here, and it must be the picture's own 2000 × 1000, not
  // the size of the cached texture.
  EXPECT_EQ(module.SourceWidth(), 2000u);
  EXPECT_EQ(module.SourceHeight(), 1000u);
  EXPECT_EQ(second.Width(), 256u);
  EXPECT_EQ(second.Height(), 128u);
  EXPECT_EQ(second.Pixel(0, 0), 0xFFFF);  // the white frame is drawn again
  EXPECT_TRUE(Is(second.Pixel(128, 64), Hue::kGreen));
}

TEST_F(PicturesByPathTest, ACacheEntryLargerThanAnyTextureIsNotUsed) {
  WriteDeviceFile(u"\\My Pictures\\wide.png", WidePng());
  CZAVAlbumModule module;
  // The entry claims the right source size but a texture 1024 wide and 16 high. It is planted
  // before the first request and under the file's real write time, so the module finds it and has
  // to turn it down because of its size.
  ImageCacheInfo foreign = cache_test::SavedSizes(2000, 1000, 1024, 16);
  ASSERT_TRUE(foreign.pixels.AllocateImage(1024, 16));
  // Black pixels make the entry recognisable: green in the middle of the result can only come from
  // the file.
  std::memset(foreign.pixels.data, 0, foreign.pixels.size);
  ASSERT_TRUE(module.ImageCacher().SaveImageCache(u"\\My Pictures\\wide.png",
                                                  cache_test::LastWriteTimeOf(u"\\My Pictures\\wide.png"), foreign));
  foreign.Reset();

  Bmp bmp;
  ASSERT_TRUE(Picture(module, u"\\My Pictures\\wide.png", &bmp));
  EXPECT_EQ(Count(u"GIB Cache 1024,16 is larger than any texture, not used"), 1u);
  EXPECT_EQ(Count(u"GIB Use Cache"), 0u);
  EXPECT_EQ(bmp.Width(), 256u);
  EXPECT_EQ(bmp.Height(), 128u);
  EXPECT_TRUE(Is(bmp.Pixel(128, 64), Hue::kGreen));
}

// A picture and a video whose cache entries are damaged: each is built again from its
// source, as it was built the first time, and its entry written anew.
TEST_F(PicturesByPathTest, ADamagedCachedPictureIsBuiltAgainFromItsSource) {
  WriteDeviceFile(u"\\My Pictures\\wide.png", WidePng());
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\My Videos\\clip.mp4"), 320, 240, 10, TestRgb{30, 200, 30}));
  // Pairs a path with the helper that builds it, so both kinds of source go through the same
  // steps. The helpers are static members and therefore fit a plain function pointer.
  struct Builder {
    const char16_t* path;
    bool (*build)(CZAVAlbumModule&, const char16_t*, Bmp*);
  };
  const Builder builders[] = {{u"\\My Pictures\\wide.png", &Picture}, {u"\\My Videos\\clip.mp4", &VideoThumbnail}};
  for (const Builder& b : builders) {
    SCOPED_TRACE(platform::Utf16ToUtf8(b.path));
    // Each round has its own module, and the path in the trace tells which round a failure belongs
    // to.
    CZAVAlbumModule module;
    Bmp fromSource;
    ASSERT_TRUE(b.build(module, b.path, &fromSource));
    // The returned bytes serve below as the expected content of the rewritten entry.
    const std::string entry = cache_test::DamageStoredPicture(module.ImageCacher(), b.path);

    Bmp again;
    ASSERT_TRUE(b.build(module, b.path, &again));
    // All bytes are compared, not just a few hues, because a damaged entry may decode to a picture
    // that is only partly wrong.
    EXPECT_TRUE(again.bytes == fromSource.bytes) << "not the source's picture";
    EXPECT_EQ(Count(u"Cached picture of " + std::u16string(b.path) + u" is damaged, decoded afresh."), 1u);
    EXPECT_TRUE(cache_test::StoredEntry(module.ImageCacher(), b.path) == entry) << "the entry was not written anew";
  }
}

// Exif orientation 6 means the picture must be turned a quarter clockwise to be shown upright, so
// a stored 640 × 480 is reported as 480 × 640.
TEST_F(PicturesByPathTest, AnExifOrientationOf6TurnsTheSourceSize) {
  const Bytes jpeg = test_images::JpegWithExif(test_images::Filled(640, 480, [](std::uint32_t x, std::uint32_t) {
                                              return x < 320 ? test_images::kRed : test_images::kBlue;
                                            }),
                                            test_images::MakeExif(6));
  WriteDeviceFile(u"\\My Pictures\\turned.jpg", AsString(jpeg));
  CZAVAlbumModule module;
  Bmp bmp;
  ASSERT_TRUE(Picture(module, u"\\My Pictures\\turned.jpg", &bmp));
  EXPECT_EQ(module.SourceWidth(), 480u);
  EXPECT_EQ(module.SourceHeight(), 640u);
  EXPECT_EQ(bmp.Width(), 256u);  // exactly 0.75: no crop
  EXPECT_EQ(bmp.Height(), 256u);
  // A quarter turn clockwise puts the source's left half (red) on top.
  EXPECT_TRUE(Is(bmp.Pixel(128, 40), Hue::kRed)) << std::hex << bmp.Pixel(128, 40);
  // Rows 40 and 215 lie equally far from the top and bottom edges and well away from the colour
  // border near row 128, where JPEG coding blends red and blue.
  EXPECT_TRUE(Is(bmp.Pixel(128, 215), Hue::kBlue)) << std::hex << bmp.Pixel(128, 215);
}

TEST_F(PicturesByPathTest, FilesThatCannotBePicturesFail) {
  WriteDeviceFile(u"\\My Pictures\\notes.xyz", "text");
  // The file starts with the genuine eight-byte PNG signature, so it passes for a PNG by its first
  // bytes as well as by its extension and can fail only once its content is read.
  WriteDeviceFile(u"\\My Pictures\\broken.png", "\x89PNG\r\n\x1A\n and then nothing a PNG needs");
  CZAVAlbumModule module;
  // The three paths fail for different reasons: an unknown extension, unreadable content and no
  // file at all.
  for (const char16_t* path : {u"\\My Pictures\\notes.xyz", u"\\My Pictures\\broken.png",
                               u"\\My Pictures\\missing.jpg"}) {
    BYTE* block = reinterpret_cast<BYTE*>(1);
    DWORD size = 7;
    EXPECT_FALSE(module.GetImageBitmap(path, &block, &size)) << platform::Utf16ToUtf8(path);
  }
  EXPECT_EQ(Count(u"elog \\My Pictures\\notes.xyz .\\ZAVAlbumModule "), 1u);
  EXPECT_EQ(Count(u"GetImageCache \\My Pictures\\notes.xyz"), 0u);  // it fails at once
  EXPECT_EQ(Count(u"elog \\My Pictures\\broken.png .\\ZAVAlbumModule "), 1u);
}

TEST_F(PicturesByPathTest, AVideoThumbnailIs256By256AndSavedOnce) {
  ASSERT_TRUE(WriteSolidTestVideo(DiskPathOf(u"\\My Videos\\clip.mp4"), 320, 240, 10, TestRgb{30, 200, 30}));
  CZAVAlbumModule module;
  // Counted before the request, so that the equal count afterwards shows the thumbnailer's bitmap
  // was deleted once its pixels had been used.
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();
  Bmp bmp;
  ASSERT_TRUE(VideoThumbnail(module, u"\\My Videos\\clip.mp4", &bmp));
  EXPECT_EQ(bmp.Width(), 256u);
  EXPECT_EQ(bmp.Height(), 256u);
  // The header's 66 bytes plus 256 rows of 512 bytes.
  EXPECT_EQ(bmp.bytes.size(), 131138u);
  EXPECT_EQ(module.SourceWidth(), 256u);
  // The source size is that of the thumbnailer's bitmap, not of the video: 320 × 240 fitted into
  // 256 × 256 is scaled by 0.8 to 256 × 192. The texture is still 256 high, so the picture is
  // stretched to fill it.
  EXPECT_EQ(module.SourceHeight(), 192u);
  EXPECT_TRUE(Is(bmp.Pixel(0, 0), Hue::kGreen));  // no white frame on a video thumbnail
  EXPECT_TRUE(Is(bmp.Pixel(128, 128), Hue::kGreen));
  EXPECT_EQ(Count(u"GVT decode 24 256 192"), 1u);
  EXPECT_EQ(Count(u"SaveImageCache \\My Videos\\clip.mp4"), 1u);
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);

  // The second request must leave this count unchanged, which shows that the picture came from the
  // cache and the video was not opened for a new thumbnail.
  const unsigned requests = platform::testing::VideoThumbnailRequests();
  Bmp cached;
  ASSERT_TRUE(VideoThumbnail(module, u"\\My Videos\\clip.mp4", &cached));
  EXPECT_EQ(platform::testing::VideoThumbnailRequests(), requests);
  EXPECT_EQ(Count(u"GVT Use Cache 256,192 256,256"), 1u);
  EXPECT_EQ(Count(u"SaveImageCache \\My Videos\\clip.mp4"), 1u);
  EXPECT_EQ(module.SourceWidth(), 256u);
  EXPECT_TRUE(Is(cached.Pixel(128, 128), Hue::kGreen));
}

TEST_F(PicturesByPathTest, SixteenBitThumbnailBitmapsAreRead16BitInput) {
  // The video changes colour at x = 160 of 320, which lands at x = 128 of the 256-wide texture.
  // Solid colour would not show pixels that were read from the wrong columns.
  ASSERT_TRUE(WriteTestVideo(DiskPathOf(u"\\My Videos\\split.mp4"), 320, 240, 10, 10, [](int, int x, int) {
    return x < 160 ? TestRgb{220, 30, 30} : TestRgb{30, 30, 220};
  }));
  platform::testing::SetVideoThumbnailBitsPerPixel(16);
  CZAVAlbumModule module;
  Bmp bmp;
  ASSERT_TRUE(VideoThumbnail(module, u"\\My Videos\\split.mp4", &bmp));
  EXPECT_EQ(Count(u"GVT decode 16 256 192"), 1u);
  // Columns 30 and 225 are far from the border at 128, so blending by the video coding does not
  // reach them.
  EXPECT_TRUE(Is(bmp.Pixel(30, 128), Hue::kRed)) << std::hex << bmp.Pixel(30, 128);
  EXPECT_TRUE(Is(bmp.Pixel(225, 128), Hue::kBlue)) << std::hex << bmp.Pixel(225, 128);
}

TEST_F(PicturesByPathTest, AVideoThatCannotBeThumbnailedFails) {
  WriteDeviceFile(u"\\My Videos\\fake.mp4", "not a video");
  CZAVAlbumModule module;
  const std::size_t liveBitmaps = platform::testing::LiveBitmapCount();
  BYTE* block = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(module.GetVideoThumbnail(u"\\My Videos\\fake.mp4", &block, &size));
  EXPECT_EQ(block, nullptr);
  // The module is new and its only request failed, so no source size has been set.
  EXPECT_EQ(module.SourceWidth(), 0u);
  EXPECT_EQ(Count(u"elog \\My Videos\\fake.mp4 .\\ZAVAlbumModule "), 1u);
  EXPECT_EQ(Count(u"SaveImageCache"), 0u);
  EXPECT_EQ(platform::testing::LiveBitmapCount(), liveBitmaps);
}
