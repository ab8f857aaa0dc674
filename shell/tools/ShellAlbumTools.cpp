#include "ShellAlbumTools.h"

#include <chrono>
#include <string>

#include "ContactSheetFunction.h"
#include "LogQueries.h"
#include "RootHold.h"
#include "ScriptArguments.h"
#include "WhyNotShown.h"
#include "shell/siblings/MediaCount.h"
#include "platform/registry.h"
#include "shell/siblings/ScanFolder.h"

namespace {

int NowMs(lua_State* L) {
  using namespace std::chrono;
  lua_pushnumber(L, static_cast<lua_Number>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
  return 1;
}

// scanner_folder(path): makes the Linux folder the one the media scanner scans.
// Returns true, or nil and a message.
int ScannerFolder(lua_State* L) {
  std::string failure;
  if (!siblings::PointScanFolderAt(shell::StringArgument(L, 1), &failure)) {
    lua_pushnil(L);
    lua_pushlstring(L, failure.data(), failure.size());
    return 2;
  }
  lua_pushboolean(L, 1);
  return 1;
}

// media_count(): the photos and videos the scanner finds in its folder, all of them,
// also beyond the album's list.
int MediaCount(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(siblings::CountScannedMedia()));
  return 1;
}

// scanner_list_current_count(): how many of the scanner's scans found the media list
// already current and announced nothing; a script that sees it grow knows that the
// list loaded at the start stands and that no list update will come.
int ScannerListCurrentCount(lua_State* L) {
  DWORD count = 0;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, siblings::kScanFolderKey, siblings::kListCurrentValue, &count);
  lua_pushnumber(L, count);
  return 1;
}

}  // namespace

void AddAlbumTools(lua_State* L) {
  shell::AddLogQueries(L);
  shell::AddContactSheetFunction(L);
  shell::AddRootHold(L);
  shell::AddWhyNotShown(L);
  static const luaL_Reg kTools[] = {
      {"now_ms", NowMs}, {"scanner_folder", ScannerFolder}, {"media_count", MediaCount},
      {"scanner_list_current_count", ScannerListCurrentCount}, {nullptr, nullptr}};
  luaL_register(L, nullptr, kTools);
}
