// Pointing the media scanner at a Linux folder: the link below the root and the
// scanner's setting that names it.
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
  static std::string Link() { return DiskPathOf(siblings::kScanFolderLink); }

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

TEST_F(ScanFolderTest, TheLinkAndTheSettingNameTheFolderAndALaterFolderTakesItsPlace) {
  const fs::path photos = MakeFolder("photos");
  std::string failure;
  ASSERT_TRUE(siblings::PointScanFolderAt(photos.string(), &failure)) << failure;
  ASSERT_TRUE(fs::is_symlink(Link()));
  EXPECT_EQ(fs::read_symlink(Link()), photos);
  EXPECT_EQ(Setting(), siblings::kScanFolderLink);

  const fs::path holiday = MakeFolder("holiday");
  ASSERT_TRUE(siblings::PointScanFolderAt(holiday.string(), &failure)) << failure;
  EXPECT_EQ(fs::read_symlink(Link()), holiday);
  EXPECT_TRUE(fs::is_directory(photos)) << "the earlier folder itself stays";
}

TEST_F(ScanFolderTest, WhatIsNotAFolderIsRefusedByItsName) {
  const std::string file = RootPath() + "/notes.txt";
  std::ofstream(file) << "x";
  for (const std::string& folder : {std::string(), RootPath() + "/missing", file}) {
    std::string failure;
    EXPECT_FALSE(siblings::PointScanFolderAt(folder, &failure)) << folder;
    EXPECT_EQ(failure, folder + " is not a folder");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
  EXPECT_EQ(Setting(), u"");
}

TEST_F(ScanFolderTest, AFolderInTheLinksPlaceIsLeftAlone) {
  fs::create_directories(Link());
  std::string failure;
  EXPECT_FALSE(siblings::PointScanFolderAt(MakeFolder("photos").string(), &failure));
  EXPECT_EQ(failure, Link() + " exists and is not a link of the shell's");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(Link())));
  EXPECT_EQ(Setting(), u"");
}

}  // namespace
