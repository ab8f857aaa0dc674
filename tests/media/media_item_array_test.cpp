/*
 * Drives the growable array of media items on its own: a test fills a new array through Add, reads
 * the items back through GetAt and looks at count, capacity and items. Together the tests fix the
 * growth steps, the refusal of bad input and the shift after a removal.
 */
#include "engine/MediaItemArray.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/wide.h"

TEST(MediaItemArrayTest, GrowsByDoublingAndKeepsTheItems) {
  MediaItemArray array;
  // A null path is refused before a block is allocated, so items is still null afterwards.
  EXPECT_FALSE(array.Add(nullptr, u"", 0, 0, kMediaImage, 0));
  EXPECT_EQ(array.items, nullptr);
  for (int i = 0; i < 130; ++i) {
    const std::u16string path = u"\\p\\" + platform::Utf8ToUtf16(std::to_string(i));
    ASSERT_TRUE(array.Add(path.c_str(), nullptr, i, -i, kMediaVideo, 1));
    // The 64th item fills the first block exactly. The 65th, at i == 64, forces the step to 128,
    // and the 129th the step to 256 seen after the loop.
    if (i == 63) {
      EXPECT_EQ(array.capacity, 64u);
    }
    if (i == 64) {
      EXPECT_EQ(array.capacity, 128u);
    }
  }
  EXPECT_EQ(array.capacity, 256u);
  EXPECT_EQ(array.count, 130);
  MediaItem* item = nullptr;
  ASSERT_TRUE(array.GetAt(129, &item));
  EXPECT_EQ(std::u16string(item->path), u"\\p\\129");
  // The null given to Add reads back as an empty text.
  EXPECT_EQ(std::u16string(item->prerenderedPath), u"");
  EXPECT_EQ(item->width, 129);
  EXPECT_EQ(item->height, -129);
  EXPECT_FALSE(array.GetAt(130, &item));
  EXPECT_FALSE(array.GetAt(0, nullptr));

  array.Clear();
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.capacity, 256u);  // the block stays
  EXPECT_FALSE(array.GetAt(0, &item));
}

TEST(MediaItemArrayTest, RefusesTextsLongerThanTheirField) {
  MediaItemArray array;
  const std::u16string fits(kMediaPathMaxUnits, u'a');
  const std::u16string tooLong(kMediaPathMaxUnits + 1, u'a');
  EXPECT_FALSE(array.Add(tooLong.c_str(), u"", 0, 0, kMediaImage, 0));
  EXPECT_FALSE(array.Add(u"\\p\\a.jpg", tooLong.c_str(), 0, 0, kMediaImage, 0));
  EXPECT_EQ(array.count, 0);
  ASSERT_TRUE(array.Add(fits.c_str(), fits.c_str(), 0, 0, kMediaImage, 0));
  MediaItem* item = nullptr;
  ASSERT_TRUE(array.GetAt(0, &item));
  EXPECT_EQ(std::u16string(item->path), fits);
  EXPECT_EQ(std::u16string(item->prerenderedPath), fits);
}

TEST(MediaItemArrayTest, RemoveAtMovesTheLaterItemsDown) {
  MediaItemArray array;
  for (const char16_t* path : {u"a", u"b", u"c"}) ASSERT_TRUE(array.Add(path, u"", 0, 0, kMediaImage, 0));
  ASSERT_TRUE(array.RemoveAt(0));
  EXPECT_EQ(array.count, 2);
  MediaItem* item = nullptr;
  ASSERT_TRUE(array.GetAt(0, &item));
  EXPECT_EQ(std::u16string(item->path), u"b");
  ASSERT_TRUE(array.GetAt(1, &item));
  EXPECT_EQ(std::u16string(item->path), u"c");
  // Slot 2 held c before the shift. It has to be null now, or two slots would point to one item.
  EXPECT_EQ(array.items[2], nullptr);
  EXPECT_FALSE(array.RemoveAt(2));
  EXPECT_FALSE(array.RemoveAt(-1));
}
