/*
 * Writes media list files to the device path, has CZAVAlbumModule load them and compares the
 * resulting items, the has-photo flag and the log. A table of texts covers the line format, and
 * separate tests cover over-long lines, GIF probing, the item limit, reloading and a mutex held by
 * another process. LoadMediaList returns 1 when it has read a list, even one without items, and 0
 * when it could not; after a 0 the module still has its earlier items. Files must therefore be in
 * place before each load, and GIFs too, as they are probed during it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/ZAVAlbumModule.h"
#include "gif_bytes.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "platform/wide.h"
#include "support/logged_test.h"

namespace {

constexpr char16_t kListPath[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";

struct ExpectedItem {
  std::u16string path;
  LONG width;
  LONG height;
  std::u16string prerenderedPath;
  MediaType type;
  // 1 for the videos and 0 for the still images here; for a GIF it depends on what the probe finds
  // in the file.
  BYTE playable;
};

struct ListCase {
  const char* name;
  std::u16string text;  // the whole file as UTF-16
  std::vector<ExpectedItem> items;
  // 1 when at least one item is of type kMediaImage; videos and GIFs do not count.
  DWORD hasPhoto;
};

class MediaListTest : public LoggedTest {
 protected:
  // Puts the UTF-16 little-endian byte order mark in front, so even the "empty file" case has two
  // bytes on disk.
  void WriteList(std::u16string_view text) { WriteDeviceFile(kListPath, "\xFF\xFE" + Utf16LeBytes(text)); }

  static std::vector<ExpectedItem> ItemsOf(CZAVAlbumModule& module) {
    std::vector<ExpectedItem> items;
    for (LONG i = 0; i < module.MediaItems()->count; ++i) {
      MediaItem* item = nullptr;
      EXPECT_TRUE(module.MediaItems()->GetAt(i, &item));
      // The strings are copied out of the module's item, so the result stays usable after a later
      // load replaces the items.
      items.push_back({item->path, item->width, item->height, item->prerenderedPath, item->type, item->playable});
    }
    return items;
  }

  // A failed ASSERT leaves only this helper, not the calling test. The size check has to come
  // first, since the loop indexes both vectors by the same number.
  static void ExpectItems(CZAVAlbumModule& module, const std::vector<ExpectedItem>& expected, const char* name) {
    const std::vector<ExpectedItem> actual = ItemsOf(module);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      SCOPED_TRACE(std::string(name) + ", item " + std::to_string(i));
      EXPECT_EQ(actual[i].path, expected[i].path);
      EXPECT_EQ(actual[i].width, expected[i].width);
      EXPECT_EQ(actual[i].height, expected[i].height);
      EXPECT_EQ(actual[i].prerenderedPath, expected[i].prerenderedPath);
      EXPECT_EQ(actual[i].type, expected[i].type);
      EXPECT_EQ(actual[i].playable, expected[i].playable);
    }
  }
};

std::u16string Units(std::size_t count, char16_t unit) { return std::u16string(count, unit); }

// Fields are split at colons, and a run of colons counts as one. In "\p\a.jpg::480:\pre\a.bmp" the
// 480 therefore becomes the width, and "\pre\a.bmp" is read as the height, which gives 0, leaving
// no pre-rendered path. An empty line ends the list, whereas a line of nothing but colons is
// skipped.
std::vector<ListCase> ListCases() {
  // One backslash, 254 letters and ".jpg" make 259 units, the longest path accepted; with a
  // terminator that fills 260. The next constant is one unit too long.
  const std::u16string path259 = u"\\" + Units(254, u'p') + u".jpg";
  const std::u16string path260 = u"\\" + Units(255, u'p') + u".jpg";
  const std::u16string pre259 = u"\\" + Units(254, u'r') + u".bmp";
  const std::u16string pre260 = u"\\" + Units(255, u'r') + u".bmp";
  // An item line padded to exactly the reader's 1023 units by a fifth field, which is not read.
  std::u16string exact1023 = u"\\p\\b.jpg:640:480:\\pre\\b.bmp:";
  // The text so far has 28 units, so 995 are added. The line ending is not part of the 1023.
  exact1023 += Units(1023 - exact1023.size(), u'z');
  return {
      {"empty file", u"", {}, 0},
      {"first line empty", u"\r\n\\p\\a.jpg\r\n", {}, 0},
      {"path only", u"\\p\\a.jpg\r\n", {{u"\\p\\a.jpg", 0, 0, u"", kMediaImage, 0}}, 1},
      {"path and size", u"\\p\\a.jpg:640:480\r\n", {{u"\\p\\a.jpg", 640, 480, u"", kMediaImage, 0}}, 1},
      {"all four fields", u"\\p\\a.jpg:640:480:\\pre\\a.bmp\r\n",
       {{u"\\p\\a.jpg", 640, 480, u"\\pre\\a.bmp", kMediaImage, 0}}, 1},
      {"an empty field lets the later ones move forward", u"\\p\\a.jpg::480:\\pre\\a.bmp\r\n",
       {{u"\\p\\a.jpg", 480, 0, u"", kMediaImage, 0}}, 1},
      {"colons at the start are skipped", u"::\\p\\a.jpg:5:6\n", {{u"\\p\\a.jpg", 5, 6, u"", kMediaImage, 0}}, 1},
      {"numbers read as _wtol reads them", u"\\p\\a.jpg: 12:+7x:z\n\\p\\b.jpg:12abc:x\n",
       {{u"\\p\\a.jpg", 12, 7, u"z", kMediaImage, 0}, {u"\\p\\b.jpg", 12, 0, u"", kMediaImage, 0}}, 1},
      {"sizes that are not positive count as absent", u"\\p\\a.jpg:-640:-480:\\pre\\a.bmp\n\\p\\b.jpg:0:- 5\n",
       {{u"\\p\\a.jpg", 0, 0, u"\\pre\\a.bmp", kMediaImage, 0}, {u"\\p\\b.jpg", 0, 0, u"", kMediaImage, 0}}, 1},
      {"a line of exactly 1023 units is followed by the next line", u"\\p\\a.jpg\n" + exact1023 + u"\r\n\\p\\c.jpg\n",
       {{u"\\p\\a.jpg", 0, 0, u"", kMediaImage, 0},
        {u"\\p\\b.jpg", 640, 480, u"\\pre\\b.bmp", kMediaImage, 0},
        {u"\\p\\c.jpg", 0, 0, u"", kMediaImage, 0}},
       1},
      {"the rest of a longer line is no item", exact1023 + u":\\p\\tail.jpg:3:4\n\\p\\c.jpg\n",
       {{u"\\p\\b.jpg", 640, 480, u"\\pre\\b.bmp", kMediaImage, 0}, {u"\\p\\c.jpg", 0, 0, u"", kMediaImage, 0}},
       1},
      {"a fifth field is not read", u"\\p\\a.jpg:1:2:\\pre\\a.bmp:extra\n",
       {{u"\\p\\a.jpg", 1, 2, u"\\pre\\a.bmp", kMediaImage, 0}}, 1},
      {"a line of colons is skipped", u"\\p\\a.jpg\n:::\n\\p\\b.png\n",
       {{u"\\p\\a.jpg", 0, 0, u"", kMediaImage, 0}, {u"\\p\\b.png", 0, 0, u"", kMediaImage, 0}}, 1},
      {"an empty line ends the list", u"\\p\\1.jpg\n\\p\\2.jpg\n\\p\\3.jpg\n\n\\p\\4.jpg\n",
       {{u"\\p\\1.jpg", 0, 0, u"", kMediaImage, 0},
        {u"\\p\\2.jpg", 0, 0, u"", kMediaImage, 0},
        {u"\\p\\3.jpg", 0, 0, u"", kMediaImage, 0}},
       1},
      {"a carriage return alone is an empty line", u"\\p\\1.jpg\r\n\r\r\n\\p\\2.jpg\r\n",
       {{u"\\p\\1.jpg", 0, 0, u"", kMediaImage, 0}}, 1},
      {"the last line needs no line feed", u"\\v\\clip.MP4:320:240",
       {{u"\\v\\clip.MP4", 320, 240, u"", kMediaVideo, 1}}, 0},
      {"videos only leave the has-photo flag at 0", u"\\v\\a.3gp\n\\v\\b.wmv\n",
       {{u"\\v\\a.3gp", 0, 0, u"", kMediaVideo, 1}, {u"\\v\\b.wmv", 0, 0, u"", kMediaVideo, 1}}, 0},
      {"a GIF that cannot be read is not playable", u"\\g\\missing.gif\n",
       {{u"\\g\\missing.gif", 0, 0, u"", kMediaGif, 0}}, 0},
      {"fields of 259 units", path259 + u":1:2:" + pre259 + u"\n", {{path259, 1, 2, pre259, kMediaImage, 0}}, 1},
      {"a path of 260 units skips its line", path260 + u":1:2\n\\p\\next.jpg\n",
       {{u"\\p\\next.jpg", 0, 0, u"", kMediaImage, 0}}, 1},
      {"a pre-rendered path of 260 units is dropped", u"\\p\\a.jpg:1:2:" + pre260 + u"\n",
       {{u"\\p\\a.jpg", 1, 2, u"", kMediaImage, 0}}, 1},
  };
}

}  // namespace

TEST_F(MediaListTest, LinesAndTheItemsTheyGive) {
  for (const ListCase& c : ListCases()) {
    // A new module for each case, so that items kept from an earlier one cannot hide a load that
    // failed.
    CZAVAlbumModule module;
    WriteList(c.text);
    EXPECT_EQ(module.LoadMediaList(), 1) << c.name;
    ExpectItems(module, c.items, c.name);
    EXPECT_EQ(module.HasPhoto(), c.hasPhoto) << c.name;
    EXPECT_EQ(module.GetCount(), c.items.size()) << c.name;
  }
}

// 200000 units would fill about 196 pieces of 1023. If each piece were taken as a line of its own,
// there would be far more than two messages, and the item after the long line might be lost.
TEST_F(MediaListTest, AnOverLongLineIsOneSkippedLineLoggedOnce) {
  WriteList(u"\\p\\a.jpg\n" + Units(200000, u'x') + u"\n\\p\\c.jpg\n");
  CZAVAlbumModule module;
  ASSERT_EQ(module.LoadMediaList(), 1);
  ExpectItems(module,
              {{u"\\p\\a.jpg", 0, 0, u"", kMediaImage, 0}, {u"\\p\\c.jpg", 0, 0, u"", kMediaImage, 0}},
              "around the long line");
  // Its first part names no file that fits a path; the rest is passed over.
  EXPECT_EQ(Count(u"MediaList: path of 779 units is too long"), 1u);
  EXPECT_EQ(Count(u"MediaList: line of more than 1023 units, the rest of it skipped"), 1u);
  EXPECT_EQ(Count(u"MediaList:"), 2u);
}

// One image makes a GIF still, two make it playable. The upper-case extension shows that the type
// does not depend on case, and the final check that GIFs leave the has-photo flag at 0.
TEST_F(MediaListTest, GifItemsArePlayableWhenTheProbeFindsTwoImages) {
  WriteDeviceFile(u"\\Pictures\\moving.gif", AnimatedGif());
  WriteDeviceFile(u"\\Pictures\\still.GIF", StillGif());
  WriteList(u"\\Pictures\\moving.gif\n\\Pictures\\still.GIF\n");
  CZAVAlbumModule module;
  ASSERT_EQ(module.LoadMediaList(), 1);
  ExpectItems(module,
              {{u"\\Pictures\\moving.gif", 0, 0, u"", kMediaGif, 1}, {u"\\Pictures\\still.GIF", 0, 0, u"", kMediaGif, 0}},
              "GIF items");
  EXPECT_EQ(module.HasPhoto(), 0u);
}

// The file names count from 0, so the 99 items kept are 0 to 98: the first lines win and the
// remaining 21 are ignored.
TEST_F(MediaListTest, ReadsAtMost99Items) {
  std::u16string text;
  for (int i = 0; i < 120; ++i) text += u"\\p\\" + platform::Utf8ToUtf16(std::to_string(i)) + u".jpg\r\n";
  WriteList(text);
  CZAVAlbumModule module;
  ASSERT_EQ(module.LoadMediaList(), 1);
  ASSERT_EQ(module.GetCount(), 99u);
  MediaItem* last = nullptr;
  ASSERT_TRUE(module.MediaItems()->GetAt(98, &last));
  EXPECT_EQ(std::u16string(last->path), u"\\p\\98.jpg");
}

TEST_F(MediaListTest, AReloadReplacesTheItemsAndAMissingFileKeepsThem) {
  CZAVAlbumModule module;
  EXPECT_EQ(module.LoadMediaList(), 0);  // no file yet
  EXPECT_EQ(module.GetCount(), 0u);
  // The flag starts at 1 and a failed load does not touch it; only a successful load sets it from
  // the items.
  EXPECT_EQ(module.HasPhoto(), 1u);

  WriteList(u"\\p\\a.jpg\n\\p\\b.jpg\n");
  ASSERT_EQ(module.LoadMediaList(), 1);
  // The second list is shorter and holds only a video, so leftover photos would show up in both
  // the items and the flag.
  WriteList(u"\\v\\c.avi\n");
  ASSERT_EQ(module.LoadMediaList(), 1);
  ExpectItems(module, {{u"\\v\\c.avi", 0, 0, u"", kMediaVideo, 1}}, "reloaded");
  EXPECT_EQ(module.HasPhoto(), 0u);

  ASSERT_TRUE(DeleteFileW(kListPath));
  EXPECT_EQ(module.LoadMediaList(), 0);
  ExpectItems(module, {{u"\\v\\c.avi", 0, 0, u"", kMediaVideo, 1}}, "kept");
  EXPECT_EQ(module.HasPhoto(), 0u);
}

TEST_F(MediaListTest, AnotherProcessHoldingTheListMutexPast5000MsKeepsTheItems) {
  WriteList(u"\\p\\a.jpg\n");
  CZAVAlbumModule module;
  ASSERT_EQ(module.LoadMediaList(), 1);
  // The new list differs from the loaded one, so a load that went ahead despite the mutex would be
  // noticed.
  WriteList(u"\\p\\b.jpg\n\\p\\c.jpg\n");

  int held[2];
  int release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  // The holder has to be another process: a thread that already owns a mutex can take it again
  // without waiting.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds "VISTOREL_MUTEX" until the parent is done (or gone).
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"VISTOREL_MUTEX");
    const bool owned = mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0;
    const char state = owned ? 'y' : 'n';
    (void)!write(held[1], &state, 1);
    char done;
    (void)!read(release[0], &done, 1);
    if (owned) ReleaseMutex(mutex);
    // Leaves without running the destructors and exit handlers that the child inherited from the
    // test program.
    _exit(owned ? 0 : 1);
  }
  // With the parent's copy of the write end closed, the read below returns 0 instead of blocking
  // if the child dies before it reports.
  close(held[1]);
  close(release[0]);
  char state = 0;
  ASSERT_EQ(read(held[0], &state, 1), 1);
  // Loading starts only after the child has confirmed ownership; otherwise the parent could reach
  // the mutex first.
  ASSERT_EQ(state, 'y');

  // Blocks until the module's own wait runs out, so this test takes seconds by design.
  EXPECT_EQ(module.LoadMediaList(), 0);
  ExpectItems(module, {{u"\\p\\a.jpg", 0, 0, u"", kMediaImage, 0}}, "while held");

  const char done = 'd';
  ASSERT_EQ(write(release[1], &done, 1), 1);
  int status = 0;
  // The child releases the mutex before it exits, so once it has been waited for, the next load
  // finds the mutex free and reads the two new lines.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(held[0]);
  close(release[1]);

  EXPECT_EQ(module.LoadMediaList(), 1);
  EXPECT_EQ(module.GetCount(), 2u);
}
