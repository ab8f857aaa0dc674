// The processor time (user + system) that the project's programs take to start and
// end, against a trivial C program built with them: the shell program on an empty
// script and the media scanner Trawlix.exe on an empty root, closed through its
// window as soon as that stands. More floors tell the shares: a trivial C++ program
// (the C++ runtime's), a program that links libplatform.so and does nothing (the
// floor of Trawlix.exe, which links nothing else), one that links every library of
// the shell program and does nothing, and the same loading libvistorel.so as the
// shell does, its load-time set-up included, without starting the service. The
// programs run in turn, round after round, so that the machine's load falls on all
// of them alike.
//
//   startup_bench [--rounds N]      (200 rounds by default)
//
// Prints per program the median, lowest and highest processor time of its runs and
// the ratio of its median to the trivial program's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_root.h"
#include "platform/windows.h"

extern char** environ;

namespace {

struct Program {
  const char* name;
  std::vector<std::string> arguments;
  const char16_t* windowToClose;  // the program runs until this window gets WM_CLOSE; null: it ends by itself
  std::vector<double> cpuMs;
};

void PauseBriefly() {
  const timespec wait{0, 200'000};
  nanosleep(&wait, nullptr);
}

// Closes the window of class `windowClass` once it stands, unless `child` ends first.
void CloseWindowOf(pid_t child, const char16_t* windowClass) {
  for (;;) {
    if (HWND window = FindWindowW(windowClass, nullptr)) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      return;
    }
    siginfo_t ended{};
    if (waitid(P_PID, child, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == child) return;
    PauseBriefly();
  }
}

// One run; its processor time in milliseconds, negative when it could not run or failed.
double RunOnce(const Program& program) {
  std::vector<char*> argv;
  for (const std::string& argument : program.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  if (program.windowToClose) CloseWindowOf(child, program.windowToClose);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));

  // Every program runs on one fresh root, which the children find through the environment.
  BenchRoot root;
  if (!root.Made()) {
    std::fprintf(stderr, "startup_bench: no root\n");
    return 1;
  }
  setenv("VISTOREL_ROOT", root.Path().c_str(), 1);
  setenv("VISTOREL_DEBUG_OUTPUT", "0", 1);
  const std::string script = root.Path() + "/empty.lua";
  std::ofstream(script).flush();

  std::vector<Program> programs{
      {"trivial C program", {TRIVIAL_PROGRAM_PATH}, nullptr, {}},
      {"trivial C++ program", {TRIVIAL_CXX_PROGRAM_PATH}, nullptr, {}},
      {"libplatform.so, idle", {PLATFORM_FLOOR_PROGRAM_PATH}, nullptr, {}},
      {"shell's libraries, idle", {SHELL_LIBRARIES_FLOOR_PROGRAM_PATH}, nullptr, {}},
      {"... + libvistorel.so", {SHELL_LIBRARIES_FLOOR_PROGRAM_PATH, SERVICE_LIBRARY_PATH}, nullptr, {}},
      {"parvelshell empty.lua", {PARVELSHELL_PATH, script}, nullptr, {}},
      {"Trawlix.exe", {TRAWLIX_PATH}, u"Trawlix", {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (Program& program : programs) {
      const double cpuMs = RunOnce(program);
      if (cpuMs < 0) {
        std::fprintf(stderr, "startup_bench: %s failed\n", program.name);
        return 1;
      }
      program.cpuMs.push_back(cpuMs);
    }
  }

  const double floor = Percentile(programs.front().cpuMs, 0.5);
  std::printf("%d rounds; processor time (user + system) of one run, ms\n", rounds);
  std::printf("%-24s %9s %9s %9s %9s\n", "program", "median", "lowest", "highest", "ratio");
  for (const Program& program : programs) {
    const double median = Percentile(program.cpuMs, 0.5);
    std::printf("%-24s %9.3f %9.3f %9.3f %9.2f\n", program.name, median, Percentile(program.cpuMs, 0),
                Percentile(program.cpuMs, 1), median / floor);
  }
  return 0;
}
