// A program that links the shared libraries of the shell program and does nothing
// with them: the share of bench/startup_bench.cpp's figure for the shell that loading
// them costs. Given a library's path, it also loads that library as the shell loads
// the service (dlopen, every symbol bound at once) and ends without calling it: the
// share of the service library's loading, its load-time set-up included.
//
//   shell_libraries_floor_program [LIBRARY]
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
    std::fprintf(stderr, "shell_libraries_floor_program: %s\n", dlerror());
    return 1;
  }
  return 0;
}
