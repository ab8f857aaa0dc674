#include "shell/tools/Interruption.h"

#include <signal.h>

#include <atomic>

namespace parvel {
namespace {

std::atomic<int> g_Interruption{0};

void OnSignal(int signal) {
  int expected = 0;
  if (g_Interruption.compare_exchange_strong(expected, signal)) return;
  // The second interruption takes the default action, at once.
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
