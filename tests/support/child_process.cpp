/*
 * Forks a child for a test and collects it: ChildExitStatus takes RunInChild's pid, a failed
 * fork's -1 included.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

pid_t RunInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  return child;
}

int ChildExitStatus(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
