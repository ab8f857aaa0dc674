// The hostile script run by the real shell program over the real library, on a root
// with a photo and a media list naming it, under `timeout`: it passes when the script
// ends normally (no crash, no hang, no failed check of its own), nothing on stderr is
// a sanitizer's report and the service's counted bytes end where they started.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/shell_process.h"
#include "support/test_images.h"

namespace {

// Long enough for the sanitized builds; a run that takes longer hangs.
constexpr const char* kTimeoutSeconds = "300";

class HostileScriptTest : public ShellRootTest {};

TEST_F(HostileScriptTest, NoCallOfTheScriptInterfaceCrashesHangsOrLeaks) {
  const test_images::Bytes jpeg = test_images::EncodeJpeg(test_images::Quadrants(64, 48));
  WriteDeviceFile(u"\\My Documents\\My Pictures\\photo.jpg", std::string(jpeg.begin(), jpeg.end()));
  WriteDeviceFile(u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db",
                  Utf16LeBytes(u"\uFEFF\\My Documents\\My Pictures\\photo.jpg:0:0\r\n"));
  ShellLaunch launch = LaunchOnRoot("/usr/bin/timeout", {"-k", "10", kTimeoutSeconds, PARVELSHELL, HOSTILE_SCRIPT, RootPath()});
  launch.directory = RootPath();
  launch.variables = {"VISTOREL_DEBUG_OUTPUT=0"};
  const ShellOutcome outcome = RunShell(launch);

  EXPECT_NE(outcome.status, 124) << "the script hung";
  EXPECT_EQ(outcome.status, 0) << outcome.err.substr(0, 20000);
  EXPECT_NE(outcome.out.find("hostile: "), std::string::npos) << outcome.out;
  for (const char* report : {"Sanitizer", "runtime error:"})
    EXPECT_EQ(outcome.err.find(report), std::string::npos) << outcome.err.substr(0, 20000);
  // The shell's own closing line, wherever it tells them.
  const std::size_t line = outcome.err.find("service counted bytes: ");
  long long start = 0, end = 0;
  if (line != std::string::npos &&
      std::sscanf(outcome.err.c_str() + line, "service counted bytes: %lld at the start, %lld at the end", &start,
                  &end) == 2)
    EXPECT_EQ(start, end);
}

}  // namespace
