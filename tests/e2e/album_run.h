// The main job run as scripts/run.sh runs it: the shell program on the album script
// kept in the project, over a folder, on the test's fresh root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/shell_process.h"

class AlbumRunTest : public ShellRootTest {
 protected:
  void SetUp() override;

  // The launch of the shell on the album script over `folder` into out_, as
  // scripts/run.sh starts it; it is ended after `seconds` (a bound only a stall
  // reaches), or left to the caller with 0 seconds, for a test that signals the shell
  // itself. OUT_DIR's textures/ and full/ are made as the script finds them.
  ShellLaunch AlbumLaunch(const std::filesystem::path& folder, int seconds = 300) const;
  // Runs that launch to its end.
  ShellOutcome RunAlbum(const std::filesystem::path& folder, int seconds = 300) const;

  std::filesystem::path photos_;  // the folder of photos a test writes
  std::filesystem::path out_;     // OUT_DIR
};

// Waits up to `seconds` for `text` to appear in the file a child writes; false when it
// did not come.
bool WaitForText(const std::string& path, const std::string& text, int seconds);
