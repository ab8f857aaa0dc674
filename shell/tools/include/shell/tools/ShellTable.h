// The shell's own functions for scripts: the dispatcher loop, image output and the
// album tools.
#pragma once

#include <lua.hpp>

namespace parvel {

// Sets the global table `shell` of the shell's functions for scripts:
//   shell.run_for(ms)                  runs posted UI-thread calls for ms milliseconds
//   shell.run_until_idle()             runs what is queued; returns how many ran
//   shell.run_until_stopped(timeout)   runs calls until one calls shell.stop(), or the
//                                      timeout (ms) passes; true when stopped
//   shell.stop()                       ends the run_until_stopped in progress
//   shell.pending()                    calls queued and not yet run
//   shell.interrupted()                true once SIGINT or SIGTERM reached the shell;
//                                      the waits above then return early
//   shell.set_exit_status(n)           the status the shell exits with once the
//                                      script has ended without an error
//   shell.write_image(image, path)     writes a dravik::Image as a PNG (path ending
//                                      ".png") or a BMP file; true when written, else
//                                      false and why (when known)
// Numbers here are plain Lua numbers (milliseconds, counts), not script integers,
// truncated toward zero; NaN reads 0 and a value past a function's range its nearer
// end (a wait longer than 2^32 - 1 ms is one of 2^32 - 1 ms).
void OpenShellTable(lua_State* L);

// The status a script asked for with shell.set_exit_status; 0 when it asked none.
int ScriptExitStatus();

}  // namespace parvel
