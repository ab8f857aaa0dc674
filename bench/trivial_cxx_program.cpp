// A C++ program that starts and ends, with the C++ runtime (libstdc++) linked: the
// share of bench/startup_bench.cpp's figures that any C++ program pays.
#include <cstdio>
#include <stdexcept>

int main(int argc, char**) {
  try {
    if (argc > 1) throw std::runtime_error("no arguments are taken");
  } catch (const std::exception& error) {
    std::fputs(error.what(), stderr);
    return 1;
  }
  return 0;
}
