// Testing hooks: the library's load sets the logger up once per process; tests that
// link the service's code without the load unit rebuild it on each test's root.
#pragma once

class DebLogger;

class DebLoggerInstance {
 public:
  // Tears the process's logger down (closing its file) and sets a new one up on
  // the current root, as the library's load does. Returns what g_pDebLogger now holds.
  static DebLogger* Restart();
  // Tears the logger down and leaves g_pDebLogger null, as after a failed set-up.
  static void Stop();
};
