#include "shell/tools/Interruption.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>

namespace parvel {
namespace {

// Signals that come this close after the first are the same interruption: a program
// such as timeout(1) sends its signal both to the shell and to the shell's group.
constexpr std::int64_t kSameInterruptionNs = 500'000'000;

std::atomic<int> g_Interruption{0};
std::atomic<std::int64_t> g_FirstAtNs{0};

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void OnSignal(int signal) {
  const std::int64_t now = MonotonicNs();
  std::int64_t first = 0;
  if (g_FirstAtNs.compare_exchange_strong(first, now)) {
    g_Interruption.store(signal);
    return;
  }
  if (now - first < kSameInterruptionNs) return;
  // A later interruption takes the default action, at once.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void WatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int Interruption() { return g_Interruption.load(); }

}  // namespace parvel
