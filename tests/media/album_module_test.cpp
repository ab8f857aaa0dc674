/*
 * Checks the album module on three points: how a path's extension decides its media type, which
 * registry value its lifetime sets, and what it reports from a media list. The list case writes a
 * UTF-16 file under a temporary device root, loads it, and then queries items by index. Loading
 * has to come before the queries, as the items come from that file.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ZAVAlbumModule.h"
#include "platform/registry.h"
#include "platform/wide.h"
#include "support/temp_root.h"

namespace {

constexpr char16_t kListPath[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";

DWORD AlbumOnValue() {
  // Starts at a value that is neither 0 nor 1, so a read that left it unchanged could not pass for
  // a result.
  DWORD value = 0xDEAD;
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"photo_radov_on", &value), S_OK);
  return value;
}

class AlbumModuleTest : public TempRootTest {};

}  // namespace

TEST(MediaTypeRule, ComesFromTheTextAfterTheLastFullStop) {
  struct Case {
    const char16_t* path;
    MediaType type;
  } cases[] = {
      {u"\\v\\a.avi", kMediaVideo},       {u"\\v\\a.3GP", kMediaVideo},      {u"\\v\\a.Mp4", kMediaVideo},
      {u"\\v\\a.m4v", kMediaVideo},       {u"\\v\\a.SKM", kMediaVideo},      {u"\\v\\a.wmv", kMediaVideo},
      {u"\\v\\a.3G2", kMediaVideo},       {u"\\g\\a.GIF", kMediaGif},        {u"\\g\\a.gif", kMediaGif},
      {u"\\p\\a.jpg", kMediaImage},       {u"\\p\\a.", kMediaImage},         {u"\\p\\a", kMediaImage},
      {u"\\p\\a.mp4.jpg", kMediaImage},   {u"\\p\\a.jpg.mp4", kMediaVideo},  {u"\\dir.d\\file", kMediaImage},
      {u"\\clips.mp4\\file", kMediaImage}, {u"\\v\\a.mp", kMediaImage},      {u"\\v\\a.mp44", kMediaImage},
      {nullptr, kMediaImage},
  };
  // The whole extension must match, regardless of case: "mp" and "mp44" are images. Folders are
  // not split off, so "\clips.mp4\file" yields "mp4\file" after the stop, which matches nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(CZAVAlbumModule::GetMediaType(c.path), c.type) << (c.path ? platform::Utf16ToUtf8(c.path) : "null");
  }
}

TEST_F(AlbumModuleTest, PhotoRadovOnIsOneWhileAModuleLives) {
  {
    CZAVAlbumModule first;
    EXPECT_EQ(AlbumOnValue(), 1u);
    {
      CZAVAlbumModule second;
      EXPECT_EQ(AlbumOnValue(), 1u);
    }
    EXPECT_EQ(AlbumOnValue(), 0u);  // the first one destroyed writes 0 while the other lives
  }
  EXPECT_EQ(AlbumOnValue(), 0u);
}

TEST_F(AlbumModuleTest, ItemSourceReportsPathsAndPrerenderedPictures) {
  // The file begins with the little-endian byte order mark. Fields are split by colons: path,
  // width, height, pre-rendered path; the later ones may be absent.
  WriteDeviceFile(kListPath, "\xFF\xFE" + Utf16LeBytes(u"\\p\\a.jpg:640:480:\\pre\\a.bmp\n"
                                                         u"\\p\\b.jpg:640:0:\\pre\\b.bmp\n"
                                                         u"\\p\\c.jpg:640:480\n"
                                                         u"\\v\\d.mp4\n"));
  CZAVAlbumModule module;
  ASSERT_EQ(module.LoadMediaList(), 1);
  ASSERT_EQ(module.GetCount(), 4u);

  WCHAR path[MAX_PATH] = {};
  // Preset to a type that the item does not have, so the check below proves that the call wrote
  // it.
  MediaType type = kMediaGif;
  ASSERT_TRUE(module.GetItemPath(3, path, &type));
  EXPECT_EQ(std::u16string(path), u"\\v\\d.mp4");
  EXPECT_EQ(type, kMediaVideo);
  // Valid indices run from 0 to 3 for four items; the count itself and -1 are refused.
  EXPECT_FALSE(module.GetItemPath(4, path, &type));
  EXPECT_FALSE(module.GetItemPath(-1, path, &type));

  DWORD width = 0;
  DWORD height = 0;
  ASSERT_TRUE(module.GetItemCacheInfo(0, path, &width, &height));
  EXPECT_EQ(std::u16string(path), u"\\pre\\a.bmp");
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  EXPECT_FALSE(module.GetItemCacheInfo(1, path, &width, &height));  // height 0
  EXPECT_FALSE(module.GetItemCacheInfo(2, path, &width, &height));  // no pre-rendered path
  EXPECT_FALSE(module.GetItemCacheInfo(4, path, &width, &height));  // index equal to the count
  EXPECT_FALSE(module.GetItemCacheInfo(-1, path, &width, &height));
}
