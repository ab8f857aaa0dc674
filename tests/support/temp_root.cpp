/*
 * Makes a new temporary directory the platform's root for each test and reaches device files
 * through ordinary file streams. The device helpers resolve their paths with DiskPathOf, so they
 * follow the root in force at the call and record a test failure for an invalid path.
 * ReadWholeFile takes a plain path and reports nothing.
 */
#include "temp_root.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/root.h"
#include "platform/wide.h"

void TempRootTest::SetUp() {
  const char* temp = std::getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/vistorel-root-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` is the real path afterwards. On failure the
  // assertion returns with root_ still empty.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary root";
  root_ = pattern;
  platform::SetRootDirectory(root_);
}

void TempRootTest::TearDown() {
  // An empty root_ means that SetUp made no directory to remove.
  if (root_.empty()) return;
  std::error_code error;
  // With the error_code overload a failed removal does not throw out of the teardown.
  std::filesystem::remove_all(root_, error);
}

std::string DiskPathOf(std::u16string_view devicePath) {
  std::string path;
  EXPECT_TRUE(platform::ResolveDevicePath(devicePath, &path))
      << "invalid device path " << platform::Utf16ToUtf8(devicePath);
  return path;
}

void WriteDeviceFile(std::u16string_view devicePath, std::string_view bytes) {
  const std::filesystem::path path = DiskPathOf(devicePath);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadDeviceFile(std::u16string_view devicePath) {
  const std::string path = DiskPathOf(devicePath);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DeviceFileExists(std::u16string_view devicePath) {
  std::error_code error;
  return std::filesystem::exists(DiskPathOf(devicePath), error);
}

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte first: U+20AC becomes AC 20.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}
