// The facade as the shell program runs it, a process of its own with the service
// library loaded: the scanner's media list reaching a script, pictures handed out,
// and the service's counted bytes back at their start once facade and service are gone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "facade_fixture.h"

extern char** environ;

namespace {

using namespace facade_fixture;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class FacadeShellTest : public FacadeTest {
 protected:
  // Runs parvelshell on `script` on this test's root; its exit status, stderr in *err.
  int RunShell(const std::string& script, std::string* err) {
    const std::string scriptPath = RootPath() + "/album.lua";
    std::ofstream(scriptPath) << script;
    const std::string errPath = RootPath() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(PARVELSHELL), const_cast<char*>(scriptPath.c_str()), nullptr};
    std::vector<std::string> environment{"VISTOREL_ROOT=" + RootPath()};
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, "VISTOREL_ROOT=", 14) != 0) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, PARVELSHELL, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const bool exited = spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    *err = ReadAll(errPath);
    return exited ? WEXITSTATUS(status) : -1;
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
  long long start = -1, end = -2;
  const auto at = err.find("service counted bytes: ");
  ASSERT_NE(at, std::string::npos) << err;
  ASSERT_EQ(std::sscanf(err.c_str() + at, "service counted bytes: %lld at the start, %lld at the end", &start, &end), 2);
  EXPECT_EQ(end, start);
  // The facade's destruction asked the scanner to end.
  EXPECT_TRUE(RunUntil([] { return FindWindowW(u"Trawlix", nullptr) == nullptr; }));
}

}  // namespace
