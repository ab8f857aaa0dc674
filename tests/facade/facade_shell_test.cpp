// The facade as the shell program runs it, a process of its own with the service
// library loaded: the scanner's media list reaching a script, pictures handed out,
// and the service's counted bytes back at their start once facade and service are gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "facade_fixture.h"
#include "support/shell_process.h"

namespace {

using namespace facade_fixture;

class FacadeShellTest : public FacadeTest {
 protected:
  // Runs parvelshell on `script` on this test's root; its exit status, stderr in *err.
  int RunShell(const std::string& script, std::string* err) {
    ShellLaunch launch;
    launch.program = PARVELSHELL;
    launch.arguments = {RootPath() + "/album.lua"};
    std::ofstream(launch.arguments[0]) << script;
    launch.root = RootPath();
    launch.errPath = RootPath() + "/stderr.txt";
    const ShellOutcome outcome = ::RunShell(launch);
    *err = outcome.err;
    return outcome.status;
  }
};

TEST_F(FacadeShellTest, TheScannersListReachesTheScriptAndCountedBytesReturnToTheirStart) {
  for (DWORD item = 0; item < 6; ++item) WritePhoto(item);
  std::string err;
  const int status = RunShell(
      "require 'vistorel_svc'\n"
      "local f = ZAVVistorel()\n"
      "local count\n"
      "f.OnDBUpdate:Connect(function(v) count = f:GetImageCount(); shell.stop() end)\n"
      "assert(f:Init(2))\n"
      "f:OnRadovNavComplete()\n"
      "assert(shell.run_until_stopped(20000), 'no media list update')\n"
      "assert(count == 6, 'items: ' .. tostring(count))\n"
      "local finished = 0\n"
      "f.OnFinishDecode:Connect(function(i, has) finished = finished + 1 end)\n"
      "shell.run_for(200)\n"
      "for i = 0, 5 do f:GetImage(i) f:GetThumbnailImage(i) end\n"
      "f:GetFullImage(2)\n"
      "assert(f:GetDisplayWidthInAlbum() > 0)\n"
      "f:DeInit()\n"
      "f = nil\n"
      "collectgarbage()\n"
      "shell.run_until_idle()\n",
      &err);
  ASSERT_EQ(status, 0) << err;
  ExpectCountedBytesBalance(err);
  if (HasFatalFailure()) return;
  // The facade's destruction asked the scanner to end.
  EXPECT_TRUE(RunUntil([] { return FindWindowW(u"Trawlix", nullptr) == nullptr; }));
}

// A shell killed while its scanner runs takes the scanner with it, so that the next
// run on the root starts a scanner of its own and gets a fresh list.
TEST_F(FacadeShellTest, TheScannerEndsWithTheShellThatStartedItAlsoWhenTheShellIsKilled) {
  WritePhoto(0);
  ShellLaunch launch;
  launch.program = PARVELSHELL;
  launch.arguments = {RootPath() + "/album.lua"};
  std::ofstream(launch.arguments[0]) << "require 'vistorel_svc'\n"
                                        "local f = ZAVVistorel()\n"
                                        "f:Init(2)\n"
                                        "f:OnRadovNavComplete()\n"
                                        "shell.run_for(600000)\n";
  launch.root = RootPath();
  launch.errPath = RootPath() + "/stderr.txt";
  const pid_t shell = StartShell(launch);
  ASSERT_GT(shell, 0);
  ASSERT_TRUE(RunUntil([] { return FindWindowW(u"Trawlix", nullptr) != nullptr; }));
  ASSERT_EQ(kill(shell, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(RunUntil([] { return FindWindowW(u"Trawlix", nullptr) == nullptr; }));
}

}  // namespace
