/*
 * Resolves 16-bit device paths against a root directory on disk and checks the exact UTF-8 path
 * that comes back. Tests that depend on existing names first put folders or files under the
 * fixture's root. Each resolved path is compared as a whole string, so the spelling taken from
 * disk and the spelling kept from the request both count. The root is process-wide state held by
 * the platform code, while RootPath() keeps naming the fixture's own directory.
 */
#include "platform/root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/handles.h"
#include "platform/wide.h"
#include "support/temp_root.h"

namespace {

class DevicePathTest : public TempRootTest {
 protected:
  void MakeFolder(const std::string& relative) {
    std::filesystem::create_directories(RootPath() + "/" + relative);
  }
  // A refused path is recorded as a failure but does not stop the test, so the caller's comparison
  // still runs.
  std::string Resolve(std::u16string_view devicePath) {
    std::string path;
    EXPECT_TRUE(platform::ResolveDevicePath(devicePath, &path));
    return path;
  }
};

TEST_F(DevicePathTest, RootDirectoryIsTheOneSet) {
  EXPECT_EQ(platform::RootDirectory(), RootPath());
  // The trailing slash is there to be dropped: RootDirectory() gives the path back without it.
  const std::string other = RootPath() + "/other/root/";
  platform::SetRootDirectory(other);
  EXPECT_EQ(platform::RootDirectory(), RootPath() + "/other/root");
  EXPECT_TRUE(std::filesystem::is_directory(RootPath() + "/other/root"));  // made when missing
  EXPECT_EQ(Resolve(u"\\x"), RootPath() + "/other/root/x");
}

TEST_F(DevicePathTest, MissingComponentsKeepTheirSpelling) {
  EXPECT_EQ(Resolve(u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_C"),
            RootPath() + "/Application Data/ZAV/ZAV Album/Cache/PG_IC_C");
}

TEST_F(DevicePathTest, ExistingComponentsMatchWithoutRegardToCase) {
  MakeFolder("application data/ZAV/ZAV ALBUM");
  // Components found on disk take the disk's spelling, and from the first missing one on the
  // request's spelling is kept. So "Application Data" turns into "application data", while Cache
  // and PG_IC_C stay as asked.
  EXPECT_EQ(Resolve(u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_C"),
            RootPath() + "/application data/ZAV/ZAV ALBUM/Cache/PG_IC_C");
  WriteDeviceFile(u"\\application data\\zav\\zav album\\TX_MediaList.DB", "x");
  EXPECT_EQ(Resolve(u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db"),
            RootPath() + "/application data/ZAV/ZAV ALBUM/TX_MediaList.DB");
}

TEST_F(DevicePathTest, NonAsciiNamesMatchWithoutRegardToCase) {
  MakeFolder("\xC3\x89T\xC3\x89");  // "ÉTÉ"
  // The request holds U+00E9 and the disk name U+00C9, two bytes each in UTF-8, so folding ASCII
  // letters alone would not match them.
  EXPECT_EQ(Resolve(u"\\\u00e9t\u00e9\\x"), RootPath() + "/\xC3\x89T\xC3\x89/x");
}

TEST_F(DevicePathTest, ExactSpellingWinsOverOtherCases) {
  // The three folders can stand side by side only on a case-sensitive file system.
  MakeFolder("Cache");
  MakeFolder("CACHE");
  MakeFolder("cache");
  EXPECT_EQ(Resolve(u"\\CACHE"), RootPath() + "/CACHE");
  EXPECT_EQ(Resolve(u"\\cache"), RootPath() + "/cache");
  EXPECT_EQ(Resolve(u"\\cAcHe"), RootPath() + "/CACHE");  // the first in byte order
}

TEST_F(DevicePathTest, SeparatorsAndDotComponents) {
  MakeFolder("DebLogger");
  const std::string expected = RootPath() + "/DebLogger/viewer.log";
  // A leading separator is optional, both slashes separate, repeated ones count as one, and "x\.."
  // cancels out although no folder x exists.
  for (std::u16string_view path : {u"\\DebLogger\\viewer.log", u"DebLogger\\viewer.log",
                                   u"/deblogger/viewer.log", u"\\\\DEBLOGGER\\\\viewer.log",
                                   u"\\.\\DebLogger\\x\\..\\viewer.log"}) {
    EXPECT_EQ(Resolve(path), expected) << platform::Utf16ToUtf8(path);
  }
  EXPECT_EQ(Resolve(u"\\DebLogger\\"), RootPath() + "/DebLogger");
  EXPECT_EQ(Resolve(u"\\"), RootPath());
}

TEST_F(DevicePathTest, RejectsEscapesDevicesAndInvalidNames) {
  // The fourth path climbs one level too far: a goes down one, the first ".." returns to the root
  // and the second would leave it. The last entry states its length of 4 so that the zero unit
  // stays inside the string.
  const std::u16string rejected[] = {
      u"",           u"\\..",          u"\\..\\etc\\passwd", u"\\a\\..\\..\\x", u"..\\x",
      u"LED1:",      u"\\a\\b:c",      u"\\a*b",            u"\\a?b",          u"\\a|b",
      u"\\a<b>",     u"\\a\"b",        u"\\a\tb",
      std::u16string(u"\\a\0b", 4),
  };
  for (const std::u16string& path : rejected) {
    std::string resolved = "unchanged";
    // Cleared for each path, so that a code left by the previous one cannot pass for this one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(platform::ResolveDevicePath(path, &resolved)) << platform::Utf16ToUtf8(path);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(resolved, "unchanged");
  }
  std::string resolved;
  EXPECT_TRUE(platform::ResolveDevicePath(u"\\a\\..\\b", &resolved));  // stays inside the root
  EXPECT_EQ(resolved, RootPath() + "/b");
}

TEST_F(DevicePathTest, NamesOnDiskThatAreNotUtf8AreNotMatched) {
  MakeFolder("caf\xE9");  // Latin-1 byte, not UTF-8
  // Decoding the stray byte would give U+FFFD, yet the request must not match that folder: it
  // keeps its own spelling, encoded as EF BF BD.
  EXPECT_EQ(Resolve(u"\\caf\uFFFD"), RootPath() + "/caf\xEF\xBF\xBD");
}

}  // namespace
