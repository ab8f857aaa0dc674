// How long a test waits for something that is sure to come: a bound that only a
// broken behaviour reaches, never a time asserted.
#pragma once

#include <chrono>
#include <thread>

#include "platform/types.h"

inline constexpr DWORD kGenerousMs = 20000;

// Polls `done` every `stepMs` until it holds or the generous bound has passed; whether
// it held.
template <class Condition>
bool EventuallyTrue(Condition done, DWORD stepMs = 2) {
  for (DWORD waited = 0; waited < kGenerousMs; waited += stepMs) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return done();
}
