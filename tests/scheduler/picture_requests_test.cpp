// The picture requests on the UI thread: buffered, forced and full pictures, and the
// first decodes after a list load.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ShareImageCacher.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "scheduler/scheduler_fixture.h"

namespace {

using namespace scheduler_fixture;

class PictureRequestsTest : public SchedulerTest {
 protected:
  // The base class shuts the provider down first. The provider may have been given a pointer to
  // cacher_, so the cacher is released only after that.
  void TearDown() override {
    SchedulerTest::TearDown();
    cacher_.Release();
  }

  struct FullPicture {
    bool ok = false;
    Bitmap bitmap;
    DWORD sourceWidth = 0, sourceHeight = 0, displayWidth = 0, displayHeight = 0;
  };
  // Asks for the full picture and copies it out of the provider's block, which TakeBitmap then
  // frees. When the request fails there is no block to free, and bitmap stays empty.
  FullPicture Full(DWORD index) {
    FullPicture full;
    BYTE* block = nullptr;
    DWORD size = 0;
    full.ok = provider_.GetFullImageBitmap(index, &block, &size, &full.sourceWidth, &full.sourceHeight,
                                           &full.displayWidth, &full.displayHeight);
    if (full.ok) full.bitmap = TakeBitmap(block, size);
    return full;
  }

  ShareImageCacher cacher_;
};

// Neither PreDecode nor the decode thread runs here, so item 2 has no picture until the forced
// request makes it. The broken item 6 follows the same path and shows the failing outcome.
TEST_F(PictureRequestsTest, ForcedDecodeOfAMissingWindowItemRunsAtOnceAndIsAnnounced) {
  MakeList(6);
  AddBrokenItem(6);
  InitAndReset();
  bool ok = false;
  DWORD width = 0;
  DWORD height = 0;
  EXPECT_TRUE(IsWholePictureIn(Forced(2, &ok, &width, &height), ItemColour(2)));
  EXPECT_TRUE(ok);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(height, 48u);
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(2), ItemColour(2))) << "the picture stays in its buffer";
  // CountLine compares the whole text after the log prefix, so a line for item 20, say, would not
  // be counted as one for item 2.
  EXPECT_EQ(CountLine(u"ForceGetImageBitmap 2"), 1u);

  EXPECT_TRUE(Forced(6, &ok).bytes.empty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(provider_.IsImageCorrupt(6));
  // The second value tells whether there is a picture: 1 for item 2, 0 for the broken item 6. A
  // failure is announced as well, not passed over in silence.
  EXPECT_EQ(listener_.Calls(), (std::vector<std::pair<DWORD, int>>{{2, 1}, {6, 0}}));
}

TEST_F(PictureRequestsTest, ForcedRequestOfABufferedItemNeitherPausesNorDecodes) {
  MakeList(4);
  InitAndReset();
  provider_.PreDecode();
  bool ok = false;
  EXPECT_TRUE(IsWholePictureIn(Forced(3, &ok), ItemColour(3)));
  EXPECT_EQ(CountLine(u"ForceGetImageBitmap 3"), 0u) << "the request returned before its pause";
  // The four decodes are those of PreDecode for items 0 to 3; the forced request adds none.
  EXPECT_EQ(DecodesSetUp().size(), 4u);
}

// With every pool buffer held by the window, a forced decode outside it runs in the temp
// buffer; the request hands that picture out, the slot keeps no buffer and the
// picture lives on in the image cache.
TEST_F(PictureRequestsTest, ForcedDecodeInTheTempBufferHandsThePictureOut) {
  MakeList(20);
  InitAndReset(&cacher_);
  RunAround(0);
  // RunAround left the thread paused. It is woken here so that the forced request meets a running
  // thread, though one with nothing left to do for item 0.
  provider_.Resume();
  // Both counts are taken just before the request, since the run around item 0 has already logged
  // lines and announced items of its own.
  const std::size_t temps = Count(u"Use temp buffer.");
  const std::size_t announced = listener_.Calls().size();
  bool ok = false;
  EXPECT_TRUE(IsWholePictureIn(Forced(15, &ok), ItemColour(15)));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Count(u"Use temp buffer."), temps + 1);
  EXPECT_EQ(listener_.Calls().size(), announced) << "an item outside the window is not announced";
  EXPECT_TRUE(BufferedPicture(15).bytes.empty());
  EXPECT_FALSE(provider_.IsImageCorrupt(15));

  ImageCacheInfo info = {};
  info.limitWidth = 128;
  info.limitHeight = 128;
  // The last argument of GetFileTime is the time of the last write. The cache lookup takes it with
  // the path and the limits, so it must be read from the very file that was decoded.
  FILETIME written{0, 0};
  HANDLE file = CreateFileW(ItemPath(15).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  EXPECT_TRUE(cacher_.GetImageCache(ItemPath(15).c_str(), written, info));
  info.Reset();
}

TEST_F(PictureRequestsTest, PreDecodeDecodesAndAnnouncesTheFirstFourItems) {
  const std::pair<DWORD, std::vector<DWORD>> cases[] = {{2, {0, 1}}, {10, {0, 1, 2, 3}}};
  for (const auto& [count, decoded] : cases) {
    TestItemSource source;
    RecordingListener listener;
    // Declared after the source and the listener, so it is destroyed before them, while the
    // pointers handed to Init are still good. A new provider for each case also keeps the slots of
    // the first list out of the second.
    ImageProvider provider;
    for (DWORD k = 0; k < count; ++k) {
      WriteDeviceFile(ItemPath(k), ItemJpeg(k));
      source.Add(ItemPath(k));
    }
    provider.Init(&source, &listener, nullptr, nullptr);
    provider.ResetItems();
    provider.PreDecode();
    // For the list of two this is {0, 1} and {1, 1}: a list shorter than four gets only as many
    // decodes as it has items, in list order.
    std::vector<std::pair<DWORD, int>> announced;
    for (DWORD item : decoded) announced.emplace_back(item, 1);
    EXPECT_EQ(listener.Calls(), announced) << count;
    for (DWORD item : decoded) {
      BYTE* block = nullptr;
      DWORD size = 0;
      DWORD width = 0;
      DWORD height = 0;
      ASSERT_TRUE(provider.GetImageBitmap(item, &block, &size, &width, &height)) << item;
      EXPECT_TRUE(IsWholePictureIn(TakeBitmap(block, size), ItemColour(item))) << item;
    }
  }
}

TEST_F(PictureRequestsTest, FirstItemsComeFromTheirPreRenderedPicturesAtTheirOwnSize) {
  constexpr char16_t kPreRendered[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\thumb.jpg";
  constexpr char16_t kTooLarge[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\large.jpg";
  // The pre-rendered files take the colours of items 40 and 41, which no listed item has, so the
  // colour alone tells which file a picture came from. Item 40 is (0, 170, 170), while item 0
  // itself is black.
  WriteDeviceFile(kPreRendered, ItemJpeg(40, 200, 100));
  WriteDeviceFile(kTooLarge, ItemJpeg(41, 600, 480));  // more than a decode buffer holds
  for (DWORD k = 0; k < 6; ++k) {
    WriteDeviceFile(ItemPath(k), ItemJpeg(k));
    TestItemSource::Item item;
    item.path = ItemPath(k);
    // Items 0 and 5 share the fitting picture and item 1 gets the one that is too large. The size
    // must be set too, because the test source reports no pre-rendered picture when width or
    // height is 0.
    if (k == 0 || k == 5 || k == 1) {
      item.preRendered = k == 1 ? kTooLarge : kPreRendered;
      item.width = 640;
      item.height = 480;
    }
    source_.Add(item);
  }
  InitAndReset();
  provider_.PreDecode();
  DWORD width = 0;
  DWORD height = 0;
  const Bitmap first = BufferedPicture(0, &width, &height);
  EXPECT_TRUE(IsWholePictureIn(first, ItemColour(40)));
  EXPECT_EQ(first.Width(), 200u);
  EXPECT_EQ(first.Height(), 100u);
  EXPECT_EQ(width, 640u) << "the source size is the one the list records";
  EXPECT_EQ(height, 480u);
  // A pre-rendered picture too large for its buffer gives way to the item's own file.
  EXPECT_TRUE(IsWholePictureIn(BufferedPicture(1, &width, &height), ItemColour(1)));
  // With the fallback the reported size changes as well: it is the 64x48 of the item's own file,
  // not the 640x480 that the list records.
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(height, 48u);
  EXPECT_FALSE(provider_.IsImageCorrupt(1));
  bool ok = false;
  EXPECT_TRUE(IsWholePictureIn(Forced(5, &ok), ItemColour(5))) << "from item 5 on, the item's own file";
}

TEST_F(PictureRequestsTest, FullPictureIsShownAtItsClassCropAndDecodedOnce) {
  struct FullCase {
    int width, height;
    // The display size is the part of the source that is shown, while the texture size is that of
    // the bitmap handed out. For the second case 50 * 1.8270042 is 91.35, which gives the 91
    // columns.
    DWORD displayWidth, displayHeight, textureWidth, textureHeight;
  };
  const FullCase cases[] = {
      {64, 48, 64, 48, 256, 256},   // exactly 4:3: shown whole
      {100, 50, 91, 50, 256, 128},  // 2:1, class 1.8270042: shown at the crop 50 * 1.827 wide
  };
  for (DWORD k = 0; k < 2; ++k) {
    WriteDeviceFile(ItemPath(k), ItemJpeg(k, cases[k].width, cases[k].height));
    source_.Add(ItemPath(k));
  }
  InitAndReset();
  for (DWORD k = 0; k < 2; ++k) {
    const FullCase& c = cases[k];
    for (int request = 0; request < 2; ++request) {
      const FullPicture full = Full(k);
      ASSERT_TRUE(full.ok) << k;
      EXPECT_EQ(full.sourceWidth, static_cast<DWORD>(c.width));
      EXPECT_EQ(full.sourceHeight, static_cast<DWORD>(c.height));
      EXPECT_EQ(full.displayWidth, c.displayWidth) << k;
      EXPECT_EQ(full.displayHeight, c.displayHeight) << k;
      EXPECT_EQ(full.bitmap.Width(), c.textureWidth) << k;
      EXPECT_EQ(full.bitmap.Height(), c.textureHeight) << k;
      // The check covers the whole texture but its outer frame, so the picture has to fill the 256
      // columns. For item 1, whose red is 85, black padding beside the picture would fail.
      EXPECT_TRUE(IsWholePictureIn(full.bitmap, ItemColour(k)));
    }
  }
  // The second request of each item found the picture in the full-image buffer.
  EXPECT_EQ(Count(u"FullImageDecodeTask InitTask"), 2u);
}

// The decode thread drops the full picture of an item that is no longer current, makes
// the new current item's once its neighbours hold their pictures, and the request hands
// that one out without decoding.
TEST_F(PictureRequestsTest, FullPictureMadeInTheBackgroundFollowsTheCurrentItem) {
  MakeList(20);
  InitAndReset();
  // This run leaves a full picture for item 5, which the run around item 15 then has to drop.
  // Without it there would be nothing to cancel.
  RunAround(5);
  RunAround(15);
  EXPECT_TRUE(capture_.Contains(u"Current index not match. Cancel FullImageDecodeTask."));
  EXPECT_TRUE(capture_.Contains(u"Finish full image decode task for current. 15"));
  // Taken after the background work and before the request, so a decode made by the request itself
  // would show as one more.
  const std::size_t decodes = Count(u"FullImageDecodeTask InitTask");
  const FullPicture full = Full(15);
  ASSERT_TRUE(full.ok);
  EXPECT_TRUE(IsWholePictureIn(full.bitmap, ItemColour(15)));
  EXPECT_EQ(Count(u"FullImageDecodeTask InitTask"), decodes) << "decoded again";
}

// The failure is remembered: the second request fails as the first did, but the count of started
// decodes stays at 1.
TEST_F(PictureRequestsTest, FailedFullPictureIsNotDecodedAgain) {
  AddBrokenItem(0);
  InitAndReset();
  EXPECT_FALSE(Full(0).ok);
  EXPECT_FALSE(Full(0).ok);
  EXPECT_EQ(Count(u"FullImageDecodeTask InitTask"), 1u);
}

TEST_F(PictureRequestsTest, RequestsPastTheLastItemFailWithAnErrorLocationLine) {
  MakeList(3);
  InitAndReset();
  // Starts as true, so that the false below can only come from the request.
  bool ok = true;
  Forced(3, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Full(3).ok);
  EXPECT_TRUE(BufferedPicture(3).bytes.empty());
  // The forced request accounts for two of the four lines, one of its own and one from
  // GetImageBitmap; the full and the buffered request add one each.
  EXPECT_EQ(Count(u"elog .\\ImageProvider"), 4u);  // the forced request asks GetImageBitmap first
  EXPECT_EQ(Count(u"FullImageDecodeTask InitTask"), 0u);
  EXPECT_TRUE(DecodesSetUp().empty());
}

}  // namespace
