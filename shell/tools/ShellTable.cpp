// The `shell` table: the dispatcher loop and image output for scripts.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ScriptArguments.h"
#include "ShellAlbumTools.h"
#include "shell/tools/ImageFiles.h"
#include "shell/tools/ImageResize.h"
#include "WriteResult.h"
#include "shell/tools/Interruption.h"
#include "shell/tools/ShellTable.h"
#include "shell/binding/HostModule.h"
#include "host/dravik/CThreadDispatcher.h"
#include "host/dravik/Image.h"
#include "platform/clock.h"
#include "binding_runtime/ScriptValues.h"

namespace {

dravik::CThreadDispatcher* UiDispatcher() { return dravik::CThreadDispatcher::GetDispatcherForThread(0); }

// A plain count of milliseconds: negatives and NaN read 0, large values the most.
DWORD Milliseconds(lua_State* L, int index) {
  return shell::BoundedInteger<DWORD>(lua_tonumber(L, index), 0, 0xFFFFFFFFu, 0);
}

int RunFor(lua_State* L) {
  UiDispatcher()->RunFor(Milliseconds(L, 1));
  return 0;
}

int RunUntilIdle(lua_State* L) {
  lua_pushnumber(L, UiDispatcher()->RunUntilIdle());
  return 1;
}

// How often a wait looks whether the shell was interrupted.
constexpr DWORD kInterruptionCheckMs = 50;

// Runs until a call stops the loop or the timeout passes, in slices so that an
// interruption ends the wait early; true when stopped.
int RunUntilStopped(lua_State* L) {
  const DWORD timeout = Milliseconds(L, 1);
  const DWORD start = GetTickCount();
  bool stopped = false;
  DWORD waited = 0;
  do {
    stopped = UiDispatcher()->RunUntilStopped(std::min(timeout - waited, kInterruptionCheckMs));
    waited = GetTickCount() - start;
  } while (!stopped && !parvel::Interruption() && waited < timeout);
  lua_pushboolean(L, stopped);
  return 1;
}

int Interrupted(lua_State* L) {
  lua_pushboolean(L, parvel::Interruption() != 0);
  return 1;
}

int g_ExitStatus = 0;

int SetExitStatus(lua_State* L) {
  g_ExitStatus = shell::PlainInt(luaL_checknumber(L, 1));
  return 0;
}

int Stop(lua_State*) {
  UiDispatcher()->StopLoop();
  return 0;
}

int Pending(lua_State* L) {
  lua_pushnumber(L, UiDispatcher()->PendingCount());
  return 1;
}

bool EndsWith(const char* text, std::size_t length, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (length < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[length - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// write_image(image, path[, width, height]): the image as a PNG file (a path ending
// in ".png") or a BMP file, resampled to width x height when they are given; true, or
// false and why the file could not be written.
int WriteImage(lua_State* L) {
  auto* image = parvel::ToHostImage(L, 1);
  std::size_t length = 0;
  const char* path = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
  dravik::Image resized;
  if (image && lua_isnumber(L, 3) && lua_isnumber(L, 4)) {
    image = shell::ResizeImage(*image, shell::PlainInt(lua_tonumber(L, 3)), shell::PlainInt(lua_tonumber(L, 4)), &resized)
                ? &resized
                : nullptr;
  }
  bool written = false;
  errno = 0;
  if (image && path) {
    written = EndsWith(path, length, ".png") ? shell::WritePngFile(*image, path) : shell::WriteBmpFile(*image, path);
  }
  return shell::PushWriteResult(L, written, errno);
}

const luaL_Reg kShellFunctions[] = {
    {"run_for", RunFor},
    {"run_until_idle", RunUntilIdle},
    {"run_until_stopped", RunUntilStopped},
    {"stop", Stop},
    {"pending", Pending},
    {"write_image", WriteImage},
    {"interrupted", Interrupted},
    {"set_exit_status", SetExitStatus},
    {nullptr, nullptr},
};

}  // namespace

namespace parvel {

void OpenShellTable(lua_State* L) {
  lua_newtable(L);
  luaL_register(L, nullptr, kShellFunctions);
  AddAlbumTools(L);
  lua_setglobal(L, "shell");
}

int ScriptExitStatus() { return g_ExitStatus; }

}  // namespace parvel
