#include "shell_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace {

bool Overridden(const char* entry, const ShellLaunch& launch) {
  for (const std::string& variable : launch.variables) {
    const std::size_t equals = variable.find('=');
    // Comparing up to and including the '=' tells a name from a longer one: "PATH=/x" displaces
    // "PATH=/bin" but not "PATHEXT=y", which differs at the fifth character.
    if (equals != std::string::npos && std::strncmp(entry, variable.c_str(), equals + 1) == 0) return true;
  }
  for (const std::string& prefix : launch.dropPrefixes)
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0) return true;
  return false;
}

}  // namespace

pid_t StartShell(const ShellLaunch& launch) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!launch.outPath.empty())
    posix_spawn_file_actions_addopen(&actions, 1, launch.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!launch.errPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, launch.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!launch.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
  std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
  for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ShellLaunch effective = launch;
  effective.variables.insert(effective.variables.begin(), "VISTOREL_ROOT=" + launch.root);
  std::vector<std::string> environment = effective.variables;
  for (char** entry = environ; *entry; ++entry)
    if (!Overridden(*entry, effective)) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

ShellOutcome FinishShell(pid_t child, const ShellLaunch& launch) {
  ShellOutcome outcome;
  int status = 0;
  // The wait comes before the reads below, so that the child has finished writing.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (!launch.outPath.empty()) outcome.out = ReadWholeFile(launch.outPath);
  if (!launch.errPath.empty()) outcome.err = ReadWholeFile(launch.errPath);
  return outcome;
}

void ExpectCountedBytesBalance(const std::string& err) {
  // The two differ from the outset, so values that were never parsed cannot pass as balanced.
  long long start = -1, end = -2;
  const auto at = err.find("service counted bytes: ");
  ASSERT_NE(at, std::string::npos) << err;
  ASSERT_EQ(std::sscanf(err.c_str() + at, "service counted bytes: %lld at the start, %lld at the end", &start, &end),
            2);
  EXPECT_EQ(start, end);
}

std::string ShellRootTest::Write(const std::string& name, const std::string& text) const {
  const std::string path = RootPath() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

ShellLaunch ShellRootTest::LaunchOnRoot(const std::string& program, const std::vector<std::string>& arguments) const {
  ShellLaunch launch;
  launch.program = program;
  launch.arguments = arguments;
  launch.root = RootPath();
  launch.outPath = RootPath() + "/stdout.txt";
  launch.errPath = RootPath() + "/stderr.txt";
  return launch;
}
