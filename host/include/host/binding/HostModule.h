// The host's own script binding: the engine's types and the framework's event
// interface, in a binding module that shares the state's type records and class
// metatables with every other module (the service's among them).
#pragma once

#include <lua.hpp>

namespace parvel {

// Opens the host's binding module in the state: the engine classes' constructors and
// the type records the service's objects are matched with. Returns nothing.
int OpenHostModule(lua_State* L);

// Sets the global table `shell` of the shell's functions for scripts:
//   shell.run_for(ms)                  runs posted UI-thread calls for ms milliseconds
//   shell.run_until_idle()             runs what is queued; returns how many ran
//   shell.run_until_stopped(timeout)   runs calls until one calls shell.stop(), or the
//                                      timeout (ms) passes; true when stopped
//   shell.stop()                       ends the run_until_stopped in progress
//   shell.pending()                    calls queued and not yet run
//   shell.write_image(image, path)     writes a dravik::Image as a PNG (path ending
//                                      ".png") or a BMP file; true when written
// Numbers here are plain Lua numbers (milliseconds, counts), not script integers.
void OpenShellTable(lua_State* L);

}  // namespace parvel
