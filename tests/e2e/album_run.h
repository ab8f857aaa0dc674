// Running the main job from the tests: the real shell program on the album script,
// as scripts/run.sh runs it, on the test's root; and the PNG files it writes read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit_texture.h"
#include "support/shell_process.h"

namespace e2e {

// A PNG file as RGB565, each channel's top bits; an empty picture when it cannot be read.
Picture ReadPng(const std::filesystem::path& path);

// The PNG files directly in `folder`, by name.
std::vector<std::filesystem::path> PngFilesIn(const std::filesystem::path& folder);

class AlbumRunTest : public ShellRootTest {
 protected:
  void SetUp() override {
    ShellRootTest::SetUp();
    photos_ = std::filesystem::path(RootPath()) / "user" / "photos";
    out_ = std::filesystem::path(RootPath()) / "user" / "album-out";
  }

  // Runs the job over `folder` into `out` (made with its subfolders), for at most 300 s.
  ShellOutcome RunAlbum(const std::filesystem::path& folder, const std::filesystem::path& out) const;
  ShellOutcome RunAlbum(const std::filesystem::path& folder) const { return RunAlbum(folder, out_); }

  std::filesystem::path photos_;
  std::filesystem::path out_;
};

}  // namespace e2e
