// Running the main job from the tests: the real shell program on the album script
// kept in the project, as scripts/run.sh runs it, over a folder on the test's fresh
// root; and the PNG files it writes read back.
#pragma once

#include <sys/types.h>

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

// Waits up to `seconds` for `text` to appear in the file a child writes; false when it
// did not come.
bool WaitForText(const std::string& path, const std::string& text, int seconds);

class AlbumRunTest : public ShellRootTest {
 protected:
  void SetUp() override;

  // The launch of the shell on the album script over `folder` into `out` (out_ when
  // empty), as scripts/run.sh starts it; it is ended after `seconds` (a bound only a
  // stall reaches), or left to the caller with 0 seconds, for a test that signals the
  // shell itself. OUT_DIR's textures/ and full/ are made as the script finds them.
  ShellLaunch AlbumLaunch(const std::filesystem::path& folder, int seconds = 300,
                          const std::filesystem::path& out = {}) const;
  // Runs that launch to its end.
  ShellOutcome RunAlbum(const std::filesystem::path& folder, int seconds = 300) const;
  ShellOutcome RunAlbumInto(const std::filesystem::path& folder, const std::filesystem::path& out) const;

  std::filesystem::path photos_;  // the folder of photos a test writes
  std::filesystem::path out_;     // OUT_DIR
};

}  // namespace e2e
