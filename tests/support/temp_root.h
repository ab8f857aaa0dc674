// A fresh root directory for every test, and helpers that set up and inspect
// device files directly on disk.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Makes a new temporary folder the root in SetUp and removes it in TearDown.
class TempRootTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The Linux path of this test's root.
  const std::string& RootPath() const { return root_; }

 private:
  std::string root_;
};

// The Linux path that a device path resolves to below the current root.
std::string DiskPathOf(std::u16string_view devicePath);

// Writes `bytes` as the whole content of a device file, creating its folders.
void WriteDeviceFile(std::u16string_view devicePath, std::string_view bytes);

// The whole content of a device file; a file that cannot be read fails the test.
std::string ReadDeviceFile(std::u16string_view devicePath);

bool DeviceFileExists(std::u16string_view devicePath);

// The whole content of a file of this machine; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The bytes of `text` as UTF-16 little-endian, as the device stores text files.
std::string Utf16LeBytes(std::u16string_view text);
