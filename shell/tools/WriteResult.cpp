/*
 * Maps a write's outcome to Lua results, with errno's text when known.
 */
#include "WriteResult.h"

#include <cstring>

namespace shell {

int PushWriteResult(lua_State* L, bool written, int error) {
  lua_pushboolean(L, written);
  if (written || error == 0) return 1;
  lua_pushstring(L, std::strerror(error));
  return 2;
}

}  // namespace shell
