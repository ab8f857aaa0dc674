// Starts users of the shared image cache as programs of their own (cache_user, with
// posix_spawn) on the test's root, with a board that they and the test share.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "cache_user_board.h"

extern char** environ;

namespace cache_users {

// Starts cache_user with the root, the board and the options ("name=value"); -1
// when it cannot be started.
inline pid_t StartUser(const std::string& root, const std::string& board, const std::vector<std::string>& options) {
  std::vector<std::string> words = {CACHE_USER_PROGRAM, root, board};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, CACHE_USER_PROGRAM, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The user's exit status; -1 when it did not exit normally.
inline int WaitForUser(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline void KillUser(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace cache_users
