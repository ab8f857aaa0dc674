// The shell program started as a process of its own for the tests that run scripts
// through it: its output captured in files, its environment this process's with the
// test's root and any variables the test sets in place of inherited ones.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_root.h"

struct ShellOutcome {
  int status = -1;  // the exit status; -1 when it did not start or exit normally
  std::string out;
  std::string err;
};

struct ShellLaunch {
  std::string program;                 // the shell program's path
  std::vector<std::string> arguments;  // after the program's name
  std::string root;                    // becomes VISTOREL_ROOT
  // "NAME=value" entries set for the child; any inherited entry of the same name,
  // or whose name starts with one of `dropPrefixes`, is left out.
  std::vector<std::string> variables;
  std::vector<std::string> dropPrefixes;
  std::string outPath;    // the child's stdout goes here; empty: inherited
  std::string errPath;    // the child's stderr goes here; empty: inherited
  std::string directory;  // the child's working folder; empty: inherited
};

// Starts the program; its pid, or -1 when it cannot be started.
pid_t StartShell(const ShellLaunch& launch);

// Waits for a child of StartShell and reads what it wrote to the launch's files.
ShellOutcome FinishShell(pid_t child, const ShellLaunch& launch);

inline ShellOutcome RunShell(const ShellLaunch& launch) { return FinishShell(StartShell(launch), launch); }

// Checks the shell's closing line "service counted bytes: N at the start, M at the
// end" is in `err` and that N equals M.
void ExpectCountedBytesBalance(const std::string& err);

// A fresh root for tests that run the shell on files of their own.
class ShellRootTest : public TempRootTest {
 protected:
  // Writes `text` as the file `name` in the root; its path.
  std::string Write(const std::string& name, const std::string& text) const;

  // A launch of `program` with `arguments` on this test's root, its stdout and stderr
  // into "stdout.txt" and "stderr.txt" there.
  ShellLaunch LaunchOnRoot(const std::string& program, const std::vector<std::string>& arguments) const;
};
