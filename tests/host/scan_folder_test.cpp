// Pointing the media scanner at a Linux folder: the folder's own link below the root,
// the scanner's setting that names it, and the shell's earlier links cleared away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"
#include "shell/siblings/ScanFolder.h"
#include "support/temp_root.h"

namespace {

namespace fs = std::filesystem;

class ScanFolderTest : public TempRootTest {
 protected:
  static std::string LinkTo(const fs::path& folder) { return DiskPathOf(siblings::ScanFolderDevicePath(folder)); }

  // The scanner's setting; empty when it is not there.
  static std::u16string Setting() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, siblings::kScanFolderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char16_t buffer[260] = {};
    DWORD type = 0, size = sizeof buffer;
    const LONG read = RegQueryValueExW(key, siblings::kScanFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buffer) : std::u16string();
  }

  fs::path MakeFolder(const std::string& name) const {
    const fs::path folder = fs::path(RootPath()) / "user" / name;
    fs::create_directories(folder);
    return folder;
  }
};

TEST_F(ScanFolderTest, EachFolderHasALinkOfItsOwnAndTheShellsEarlierLinksGo) {
  const fs::path photos = MakeFolder("photos");
  std::string failure;
  ASSERT_TRUE(siblings::PointScanFolderAt(photos.string(), &failure)) << failure;
  const std::string photosLink = LinkTo(photos);
  ASSERT_TRUE(fs::is_symlink(photosLink));
  EXPECT_EQ(fs::read_symlink(photosLink), photos);
  EXPECT_EQ(Setting(), siblings::ScanFolderDevicePath(photos));
  EXPECT_EQ(fs::path(photosLink).filename().string().rfind("photos-", 0), 0u) << photosLink;

  // What the shell did not make stays: a folder, a file and a link of other names.
  const fs::path links = DiskPathOf(siblings::kScanFolderLinks);
  fs::create_directories(links / "kept folder");
  std::ofstream(links / "kept-0123456789abcdef") << "x";
  fs::create_directory_symlink(photos, links / "kept link");
  // An earlier shell's one link goes.
  fs::create_directory_symlink(photos, DiskPathOf(siblings::kSharedScanFolderLink));

  const fs::path holiday = MakeFolder("holiday");
  ASSERT_TRUE(siblings::PointScanFolderAt(holiday.string(), &failure)) << failure;
  EXPECT_EQ(fs::read_symlink(LinkTo(holiday)), holiday);
  EXPECT_EQ(Setting(), siblings::ScanFolderDevicePath(holiday));
  EXPECT_FALSE(fs::exists(fs::symlink_status(photosLink))) << "the earlier folder's link goes";
  EXPECT_FALSE(fs::exists(fs::symlink_status(DiskPathOf(siblings::kSharedScanFolderLink))));
  EXPECT_TRUE(fs::is_directory(photos)) << "the earlier folder itself stays";
  EXPECT_TRUE(fs::is_directory(links / "kept folder"));
  EXPECT_TRUE(fs::is_regular_file(links / "kept-0123456789abcdef"));
  EXPECT_TRUE(fs::is_symlink(links / "kept link"));

  // Pointed at again, the first folder gets back the link it had.
  ASSERT_TRUE(siblings::PointScanFolderAt(photos.string(), &failure)) << failure;
  EXPECT_EQ(LinkTo(photos), photosLink);
  EXPECT_TRUE(fs::is_symlink(photosLink));
}

TEST_F(ScanFolderTest, FoldersOfOneNameHaveDistinctLinksAndOneFolderOneLinkByAnyPath) {
  const fs::path first = MakeFolder("a/photos"), second = MakeFolder("b/photos");
  EXPECT_NE(siblings::ScanFolderDevicePath(first), siblings::ScanFolderDevicePath(second));
  fs::create_directory_symlink(first, fs::path(RootPath()) / "user" / "alias");
  EXPECT_EQ(siblings::ScanFolderDevicePath(fs::path(RootPath()) / "user" / "alias"), siblings::ScanFolderDevicePath(first));
  EXPECT_EQ(siblings::ScanFolderDevicePath((first / "..").string() + "/photos"), siblings::ScanFolderDevicePath(first));
}

TEST_F(ScanFolderTest, ALinkNameHoldsOnlyWhatTheDeviceAllowsAndStaysShort) {
  // A name with characters that device file names cannot hold, and a long one of
  // characters outside the basic plane that is cut between two of them.
  std::string longName = "x";
  for (int i = 0; i < 40; ++i) longName += "\xF0\x9F\x93\xB7";  // U+1F4F7, two UTF-16 units
  for (const std::string& name : {std::string("trip: \"rome\" *1|2?"), longName}) {
    const fs::path folder = MakeFolder(name);
    const std::u16string path = siblings::ScanFolderDevicePath(folder);
    EXPECT_LE(path.size(), std::u16string_view(siblings::kScanFolderLinks).size() + 1 + siblings::kMaxLinkNameUnits + 17);
    EXPECT_FALSE(path.back() >= 0xD800 && path.back() <= 0xDFFF);
    std::string failure;
    ASSERT_TRUE(siblings::PointScanFolderAt(folder.string(), &failure)) << failure;
    EXPECT_EQ(fs::read_symlink(LinkTo(folder)), folder) << name;
  }
}

TEST_F(ScanFolderTest, WhatIsNotAFolderIsRefusedByItsName) {
  const std::string file = RootPath() + "/notes.txt";
  std::ofstream(file) << "x";
  for (const std::string& folder : {std::string(), RootPath() + "/missing", file}) {
    std::string failure;
    EXPECT_FALSE(siblings::PointScanFolderAt(folder, &failure)) << folder;
    EXPECT_EQ(failure, folder + " is not a folder");
  }
  const std::string links = DiskPathOf(siblings::kScanFolderLinks);
  EXPECT_TRUE(!fs::exists(links) || fs::is_empty(links));
  EXPECT_EQ(Setting(), u"");
}

TEST_F(ScanFolderTest, AFolderInTheLinksPlaceIsLeftAlone) {
  const fs::path photos = MakeFolder("photos");
  fs::create_directories(LinkTo(photos));
  std::string failure;
  EXPECT_FALSE(siblings::PointScanFolderAt(photos.string(), &failure));
  EXPECT_EQ(failure, LinkTo(photos) + " exists and is not a link of the shell's");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(LinkTo(photos))));
  EXPECT_EQ(Setting(), u"");
}

}  // namespace
