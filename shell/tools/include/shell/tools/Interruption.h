// Ctrl-C and SIGTERM for the shell's scripts: the first SIGINT or SIGTERM is noted, so
// that a script can finish its work and report (the shell's waiting functions return
// early); a later one ends the process at once. Signals within half a second of the
// first count as the first (timeout(1), for one, signals the shell and its group).
#pragma once

namespace parvel {

// Installs the handlers; call once, before the script runs.
void WatchInterruptions();

// The signal that interrupted the shell (SIGINT or SIGTERM), or 0.
int Interruption();

}  // namespace parvel
