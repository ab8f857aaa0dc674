// parvelshell: the host shell. Loads the album service library, starts the service
// with the shell's host, and runs a Lua script on this thread, the UI thread.
//
//   parvelshell [--service LIBRARY] [--settings FILE] SCRIPT [ARGUMENTS...]
//
// The script gets its arguments as the global `arg` (arg[0] the script's path) and
// as `...`; it opens the service with require "vistorel_svc". The host's binding
// and the `shell` table are there from the start. At the end the shell closes the
// state, stops and releases the service, and reports the service's counted bytes at
// the start and at the end in the debug output, and on stderr too when they differ.
// Exit status: the one the script set with shell.set_exit_status (0 by default), 1
// after a script error (its message and traceback on stderr), 2 when the shell or the
// service cannot start. SIGINT and SIGTERM are the script's to notice
// (shell.interrupted()); a later one ends the shell at once. The shell owns a window
// of class "ParvelShell" in the root's window table while it runs.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UsageReport.h"
#include "shell/siblings/SiblingPrograms.h"
#include "shell/binding/HostModule.h"
#include "shell/tools/Interruption.h"
#include "shell/tools/ShellTable.h"
#include "host/call_environment.h"
#include "host/dravik/CThreadDispatcher.h"
#include "host/fennick/LuaObject.h"
#include "host/services/ShellServices.h"
#include "platform/debug_output.h"
#include "platform/registry.h"
#include "platform/wide.h"
#include "platform/windows.h"

#ifndef PARVELSHELL_DEFAULT_SERVICE
#define PARVELSHELL_DEFAULT_SERVICE "libvistorel.so"
#endif

namespace {

struct Options {
  std::string service;
  std::string settings;
  int scriptIndex = 0;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  const char* fromEnvironment = std::getenv("PARVEL_SERVICE_LIBRARY");
  options->service = fromEnvironment && *fromEnvironment ? fromEnvironment : PARVELSHELL_DEFAULT_SERVICE;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if ((option == "--service" || option == "--settings") && i + 1 < argc) {
      (option == "--service" ? options->service : options->settings) = argv[++i];
    } else if (option == "--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (i >= argc) return false;
  options->scriptIndex = i;
  return true;
}

int CountedBytes(lua_State* L) {
  std::int64_t bytes = 0;
  if (!parvel::ReadServiceUsedSize(&bytes)) return 0;
  lua_pushnumber(L, static_cast<lua_Number>(bytes));
  return 1;
}

// The shell's additions to the state: the call environment, the registered modules,
// the host's binding and the `shell` table with shell.counted_bytes().
void PrepareState(lua_State* L, parvel::ShellServiceHost* host) {
  luaL_openlibs(L);
  parvel::SetCallEnvironment(L, parvel::TracebackErrorHandler, nullptr, nullptr);
  host->InstallModuleSearcher(L);
  parvel::OpenHostModule(L);
  parvel::OpenShellTable(L);
  lua_getglobal(L, "shell");
  lua_pushcfunction(L, CountedBytes);
  lua_setfield(L, -2, "counted_bytes");
  lua_pop(L, 1);
}

// Runs the script file with its arguments; false after an error, reported on stderr.
bool RunScript(lua_State* L, int argc, char** argv, int scriptIndex) {
  lua_createtable(L, argc - scriptIndex - 1, 1);
  for (int i = scriptIndex; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - scriptIndex);
  }
  lua_setglobal(L, "arg");

  if (luaL_loadfile(L, argv[scriptIndex]) != 0) {
    std::fprintf(stderr, "parvelshell: %s\n", lua_tostring(L, -1));
    lua_settop(L, 0);
    return false;
  }
  for (int i = scriptIndex + 1; i < argc; ++i) lua_pushstring(L, argv[i]);
  // Through the state's call environment: its error handler adds the traceback.
  if (fennick::CallLuaProtected(lua_getawesomedata(L), argc - scriptIndex - 1) != 0) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "parvelshell: script error: %s\n", message ? message : "(error object is not a string)");
    lua_settop(L, 0);
    return false;
  }
  lua_settop(L, 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s [--service LIBRARY] [--settings FILE] SCRIPT [ARGUMENTS...]\n", argv[0]);
    return 2;
  }

  parvel::HostSettings settings;
  if (!options.settings.empty() && !settings.LoadFile(options.settings)) {
    std::fprintf(stderr, "parvelshell: cannot read the settings file %s\n", options.settings.c_str());
    return 2;
  }

  // The album software's registry key, which the phone's firmware carries, before the
  // library's logger reads its settings below it at load.
  HKEY zav = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV", 0, nullptr, 0, 0, nullptr, &zav, nullptr) == ERROR_SUCCESS)
    RegCloseKey(zav);
  else
    std::fprintf(stderr, "parvelshell: cannot make the registry key SOFTWARE\\ZAV; the service logs nothing\n");

  void* library = dlopen(options.service.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "parvelshell: cannot load %s: %s\n", options.service.c_str(), dlerror());
    return 2;
  }
  auto create = reinterpret_cast<parvel::CreateServiceInstanceFn>(dlsym(library, "createServiceInstance"));
  std::int64_t startBytes = 0;
  const bool counted = parvel::ReadServiceUsedSize(&startBytes);
  parvel::IParvelService* service = create ? create() : nullptr;
  if (!service) {
    std::fprintf(stderr, "parvelshell: %s gives no service object\n", options.service.c_str());
    return 2;
  }

  auto* application = new parvel::ParvelApplication(&settings);
  auto* store = new parvel::ParvelStore(&settings);
  auto* host = new parvel::ShellServiceHost();
  // The shell's own window of the root's window table: the owner of the programs a
  // service starts, and the foreground window while the shell runs.
  HWND window = CreateMessageWindow(u"ParvelShell", u"Parvel");
  if (window)
    SetForegroundWindow(window);
  else
    std::fprintf(stderr, "parvelshell: no window of its own; services see none\n");
  application->SetHostWindow(window);
  // The programs a service starts by device path ("\windows\Trawlix.exe").
  if (!InstallSiblingPrograms()) std::fprintf(stderr, "parvelshell: the sibling programs are not below the root\n");
  host->SetService(u"ParvelApplication", application);
  host->SetService(u"ParvelStore", store);
  application->Release();
  store->Release();
  service->Init(host);

  parvel::WatchInterruptions();
  lua_State* L = luaL_newstate();
  bool ran = false;
  if (L) {
    PrepareState(L, host);
    ran = RunScript(L, argc, argv, options.scriptIndex);
    lua_close(L);
  } else {
    std::fprintf(stderr, "parvelshell: no memory for a script state\n");
  }

  // Calls the service posted and nobody ran are its to dispose of, before it goes.
  dravik::CThreadDispatcher::GetDispatcherForThread(0)->DiscardPending();
  service->Deinit();
  service->Release();
  dravik::CThreadDispatcher::GetDispatcherForThread(0)->DiscardPending();
  std::int64_t endBytes = 0;
  if (counted && parvel::ReadServiceUsedSize(&endBytes)) {
    char report[128];
    std::snprintf(report, sizeof report, "parvelshell: service counted bytes: %lld at the start, %lld at the end",
                  static_cast<long long>(startBytes), static_cast<long long>(endBytes));
    // Always in the debug output (and so in a script's log file); on stderr as well
    // only when the service did not give back every byte it took.
    NKDbgPrintfW(u"%s\r\n", platform::Utf8ToUtf16(report).c_str());
    if (endBytes != startBytes) std::fprintf(stderr, "%s\n", report);
  }
  host->Release();
  if (window) DestroyWindow(window);
  // The library stays loaded until the process ends, when its static teardown (the
  // logger's among it) runs: the C++ runtime inside it keeps blocks it never frees,
  // which unloading it early would only lose.
  return L && ran ? parvel::ScriptExitStatus() : 1;
}
