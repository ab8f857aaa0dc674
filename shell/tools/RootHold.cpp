#include "RootHold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/root.h"

namespace shell {
namespace {

// The file below the root whose exclusive lock the run holds. The lock goes with the
// process: the kernel drops it however the process ends.
constexpr char kLockName[] = "album-run.lock";

int g_HeldRoot = -1;

// The reason the root cannot be had, or empty once this process holds it.
std::string TakeRoot() {
  if (g_HeldRoot >= 0) return std::string();
  const std::string root = platform::RootDirectory();
  const std::string path = root + "/" + kLockName;
  // Not inherited: the programs the run starts must not keep its root held.
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (file >= 0 && flock(file, LOCK_EX | LOCK_NB) == 0) {
    g_HeldRoot = file;
    return std::string();
  }
  const int error = errno;
  if (file >= 0) close(file);
  if (error == EWOULDBLOCK)
    return "another album run is using the root " + root +
           " (VISTOREL_ROOT); wait for it to end or set VISTOREL_ROOT to another folder";
  return "cannot hold the root " + root + " (VISTOREL_ROOT): " + std::strerror(error);
}

int HoldRoot(lua_State* L) {
  const std::string failure = TakeRoot();
  if (failure.empty()) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushnil(L);
  lua_pushlstring(L, failure.data(), failure.size());
  return 2;
}

}  // namespace

void AddRootHold(lua_State* L) {
  lua_pushcfunction(L, HoldRoot);
  lua_setfield(L, -2, "hold_root");
}

}  // namespace shell
