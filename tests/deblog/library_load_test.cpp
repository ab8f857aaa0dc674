// Loads libvistorel.so in a separate host process on a fresh root and checks what its
// static set-up did: the logger's registry keys and the usage report.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deblog/deblog_fixture.h"

extern char** environ;

namespace {

struct HostRun {
  int exitCode = -1;
  std::string output;  // the host's stderr: the library's debug output among it
};

HostRun RunLibraryHost(const std::string& root) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (variable.rfind("VISTOREL_ROOT=", 0) != 0 && variable.rfind("VISTOREL_DEBUG_OUTPUT=", 0) != 0 &&
        variable.rfind("ASAN_OPTIONS=", 0) != 0) {
      environment.push_back(variable);
    }
  }
  environment.push_back("VISTOREL_ROOT=" + root);
  // The C++ runtime linked into the library keeps an emergency exception pool that
  // it never frees; unloading the library loses it, which a leak checker reports.
  environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string host = LIBRARY_HOST;
  std::string library = VISTOREL_LIBRARY;
  char* argv[] = {host.data(), library.data(), nullptr};

  HostRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, host.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t length = 0;
    while ((length = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, length);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipeFds[0]);
  return run;
}

class LibraryLoadTest : public DebLogTest {};

TEST_F(LibraryLoadTest, LoadingSetsUpTheLoggerAndTheUsageReport) {
  CreateKey(u"SOFTWARE\\ZAV");
  const HostRun run = RunLibraryHost(RootPath());
  EXPECT_EQ(run.exitCode, 0) << run.output;

  EXPECT_EQ(Dword(u"SOFTWARE\\ZAV\\DebLogger", u"OutputType"), 1);
  EXPECT_EQ(Dword(u"SOFTWARE\\ZAV\\DebLogger", u"Severity"), 3);
  EXPECT_EQ(Dword(u"SOFTWARE\\ZAV\\DebLogger", u"FileMode"), 0);
  EXPECT_EQ(Dword(u"SOFTWARE\\ZAV\\DebLogger", u"TimeFormat"), 0);
  for (const char16_t* zone : {u"DebLog", u"Win32", u"DefaultZone"}) {
    EXPECT_EQ(Dword((u"SOFTWARE\\ZAV\\DebLogger\\Zone\\" + std::u16string(zone)).c_str(), u"OutputEnable"), 1);
  }
  // The report registered at load, run by the host afterwards.
  EXPECT_NE(run.output.find("\tName: VistorelService , Used size:"), std::string::npos) << run.output;
}

TEST_F(LibraryLoadTest, FailedSetUpLeavesTheLibraryLoadable) {
  const HostRun run = RunLibraryHost(RootPath());  // no "SOFTWARE\ZAV\" in this registry
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Create global setting in registry unsuccessfully"), std::string::npos) << run.output;
  EXPECT_FALSE(KeyExists(u"SOFTWARE\\ZAV\\DebLogger"));
  EXPECT_NE(run.output.find("\tName: VistorelService , Used size:"), std::string::npos) << run.output;
}

}  // namespace
