// The facade's whole picture fitted into a 480 by 800 screen, its fallbacks, and the
// item queries' fallbacks with their log lines.
#include <functional>

#include "facade_fixture.h"
#include "host/fast_heap.h"
#include "service/FullImageFit.h"

namespace {

using namespace facade_fixture;

struct FitCase {
  DWORD width, height;
  int longSide, shortSide;
  int rotation, displayWidth, displayHeight;
};

TEST(FullImageFitTest, WholePicturesAreFittedIntoTheScreenOfTheirOrientation) {
  const FitCase cases[] = {
      {2048, 1536, 800, 480, 270, 640, 480}, {1536, 2048, 800, 480, 0, 480, 640},
      {1000, 1000, 800, 480, 270, 480, 480}, {1600, 400, 800, 480, 270, 800, 200},
      {481, 800, 800, 480, 0, 480, 798},     {700, 100, 800, 480, 270, 700, 100},
      // A screen without a usable side leaves nothing to fit into.
      {700, 100, 0, 0, 270, 0, 0},           {900, 0, 0, 0, 270, 0, 0},
      {700, 100, -800, -480, 270, 0, 0},     {0, 0, 0, 0, 270, 0, 0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " into " << c.longSide << " x "
                                    << c.shortSide);
    const FullImageFit fit = FitFullImageIntoScreen(c.width, c.height, c.longSide, c.shortSide);
    EXPECT_EQ(fit.rotation, c.rotation);
    EXPECT_EQ(fit.width, c.displayWidth);
    EXPECT_EQ(fit.height, c.displayHeight);
  }
}

TEST_F(FacadeTest, TheWholePictureOfARealPhotoAndOfAnUndecodableItem) {
  WritePhoto(0, 1024, 768);
  WriteDeviceFile(PhotoPath(1), "not a picture");
  WriteMediaList({PhotoPath(0) + u":0:0", PhotoPath(1) + u":0:0"});
  ZAVVistorel& facade = NewFacade();
  facade.Init(ZAVVistorel::kModeNone);

  dravik::Image* image = facade.GetFullImage(0);
  EXPECT_GT(image->GetWidth(), 0);
  EXPECT_EQ(facade.GetActualWidth(), 1024u);
  EXPECT_EQ(facade.GetActualHeight(), 768u);
  EXPECT_EQ(facade.GetRotateToAlbum(), 270);
  EXPECT_EQ(facade.GetDisplayWidthInAlbum(), 640);
  EXPECT_EQ(facade.GetDisplayHeightInAlbum(), 480);

  // The same result image, emptied: the item cannot be decoded.
  EXPECT_EQ(facade.GetFullImage(1), image);
  EXPECT_EQ(image->GetWidth(), 0);
  EXPECT_EQ(Count(u"GetFullImageBitmap NG 1"), 1u);
  EXPECT_EQ(facade.GetActualWidth(), 480u);
  EXPECT_EQ(facade.GetActualHeight(), 800u);
  EXPECT_EQ(facade.GetCropWidth(), 480);
  EXPECT_EQ(facade.GetCropHeight(), 800);
  EXPECT_EQ(facade.GetRotateToAlbum(), 0);
  EXPECT_EQ(facade.GetDisplayWidthInAlbum(), 480);
  EXPECT_EQ(facade.GetDisplayHeightInAlbum(), 800);
  EXPECT_EQ(Count(u"GetFullImage 1 - 480,800  480,800  0  480,800"), 1u);

  facade.GetFullImage(-1);
  EXPECT_EQ(Count(u"GetFullImageBitmap NG -1"), 1u);
}

TEST_F(FacadeTest, ItemQueriesAndTheirFallbacks) {
  WritePhoto(0);
  WritePhoto(1);
  WriteMediaList({PhotoPath(0) + u":640:480:\\pre\\zero.jpg", PhotoPath(1) + u":0:0"});
  ZAVVistorel& facade = NewFacade();
  // Before any list: the counts and fallbacks without a media list's items.
  EXPECT_EQ(facade.GetImageCount(), 0u);
  EXPECT_EQ(facade.IsImageBlank(), 0u);
  facade.Init(ZAVVistorel::kModeNone);

  EXPECT_EQ(facade.GetItemPropertyAsInt(0, 0), 640u);
  EXPECT_EQ(facade.GetItemPropertyAsInt(1, 0), 480u);
  EXPECT_EQ(std::u16string(facade.GetItemPropertyAsString(2, 0).GetString()), u"\\pre\\zero.jpg");
  EXPECT_EQ(std::u16string(facade.GetItemPropertyAsString(0, 0).GetString()), u"");
  EXPECT_EQ(Count(u"elog 0 .\\Vistorel 171"), 1u);
  EXPECT_EQ(Count(u"elog 0 .\\Vistorel 172"), 1u);
  EXPECT_EQ(facade.GetItemPropertyAsInt(2, 1), 0u);
  EXPECT_EQ(Count(u"elog 2 .\\Vistorel 192"), 1u);
  EXPECT_EQ(Count(u"elog 1 .\\Vistorel 193"), 1u);
  EXPECT_EQ(std::u16string(facade.GetImageFilePath(5).GetString()), u"");
  EXPECT_EQ(Count(u"elog 5 .\\Vistorel 223"), 1u);
  EXPECT_EQ(facade.GetImageFileType(0), 0);
  EXPECT_FALSE(facade.IsItemPlayable(0));
  EXPECT_FALSE(facade.IsItemPlayable(7));
  EXPECT_EQ(facade.GetEnableSlideshow(), 1u);
  EXPECT_EQ(facade.IsImageCorrupt(-1), 0u);
  EXPECT_EQ(Count(u"ImageProvider::IsImageCorrupt NG index: 4294967295/2"), 1u);

  // Removal: an index equal to the count changes nothing; the last index goes.
  facade.RemoveItem(2);
  EXPECT_EQ(Count(u"elog .\\Vistorel 712"), 1u);
  EXPECT_EQ(facade.GetImageCount(), 2u);
  facade.RemoveItem(1);
  EXPECT_EQ(facade.GetImageCount(), 1u);
  EXPECT_EQ(std::u16string(facade.GetImageFilePath(0).GetString()), PhotoPath(0));
  EXPECT_EQ(Count(u"ZAVVistorel::RemoveItem - "), 1u);

  // A file's picture reports its source size; a file that cannot be read empties
  // the picture and leaves the actual size as it was.
  dravik::Image* image = facade.LoadImageFromFile(PhotoPath(0).c_str());
  EXPECT_GT(image->GetWidth(), 0);
  EXPECT_EQ(facade.GetActualWidth(), 64u);
  EXPECT_EQ(facade.GetActualHeight(), 48u);
  EXPECT_EQ(facade.LoadImageFromFile(u"\\missing.jpg"), image);
  EXPECT_EQ(image->GetWidth(), 0);
  EXPECT_EQ(facade.GetActualWidth(), 64u);
  EXPECT_EQ(facade.GetActualHeight(), 48u);
}

struct NoPoolCase {
  const char* name;
  std::function<void(ZAVVistorel&)> leavePoolless;
};

// GetThumbnailImage removes an item only when its own file failed to decode. A
// scheduler without a pool cannot try any item: the request fails and the list stays.
TEST_F(FacadeTest, WithoutAPoolGetThumbnailImageFailsAndKeepsTheList) {
  MakeList(5);
  const NoPoolCase cases[] = {
      {"after DeInit",
       [](ZAVVistorel& facade) {
         facade.Init(ZAVVistorel::kModeNone);
         facade.DeInit();
       }},
      {"pool not built at Init",
       [this](ZAVVistorel& facade) {
         // Without the logger nothing allocates in Init before the pool: the second
         // allocation is the pool's first chunk, and without it there is no pool.
         DebLoggerInstance::Stop();
         host::testing::FailNthAllocation(2);
         facade.Init(ZAVVistorel::kModeNone);
         host::testing::FailNthAllocation(0);
         ASSERT_NE(StartLogger(), nullptr);
       }},
  };
  for (const NoPoolCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZAVVistorel& facade = NewFacade();
    c.leavePoolless(facade);
    DWORD type = 9, width = 0, height = 0, blank = 9;
    facade.GetImage(0, &type, &width, &height, &blank);
    ASSERT_EQ(blank, 1u) << "the scheduler still has a pool";
    const std::size_t kept = Count(u"ZAVVistorel::GetThumbnailImage - no picture for 0, the item stays");

    EXPECT_EQ(facade.GetThumbnailImage(0)->GetWidth(), 0);
    EXPECT_EQ(facade.GetImageCount(), 5u);
    EXPECT_EQ(std::u16string(facade.GetImageFilePath(0).GetString()), PhotoPath(0));
    EXPECT_EQ(Count(u"ZAVVistorel::RemoveItem"), 0u);
    EXPECT_EQ(Count(u"ZAVVistorel::GetThumbnailImage - no picture for 0, the item stays"), kept + 1);
    facade_.reset();
  }
}

TEST_F(FacadeTest, WithoutAMediaListFile) {
  ZAVVistorel& facade = NewFacade();
  facade.Init(ZAVVistorel::kModeNone);
  EXPECT_FALSE(facade.IsDBExists());
  EXPECT_EQ(facade.GetImageCount(), 0u);
  EXPECT_EQ(facade.GetThumbnailImage(0)->GetWidth(), 0);
  EXPECT_EQ(Count(u"Reject illegal index ! 0"), 1u);
  facade.RemoveItem(0);
  EXPECT_EQ(Count(u"elog .\\Vistorel 712"), 1u);
  DWORD type = 9, width = 0, height = 0, blank = 0;
  // The placeholder, not the result image.
  dravik::Image* placeholder = facade.GetImage(0, &type, &width, &height, &blank);
  EXPECT_NE(placeholder, facade.GetThumbnailImage(0));
  EXPECT_EQ(placeholder->GetWidth(), static_cast<int>(ZAVVistorel::kBlankWidth));
  EXPECT_EQ(placeholder->GetHeight(), static_cast<int>(ZAVVistorel::kBlankHeight));
  EXPECT_EQ(placeholder->GetPixel(128, 256), ZAVVistorel::kBlankGrey);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(width, 480u);
  EXPECT_EQ(height, 800u);
  EXPECT_EQ(blank, 1u);
}

}  // namespace
