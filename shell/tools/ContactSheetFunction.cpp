#include "ContactSheetFunction.h"

#include <cerrno>

#include "ContactSheet.h"
#include "ScriptArguments.h"
#include "WriteResult.h"
#include "host/dravik/Image.h"
#include "shell/binding/HostModule.h"
#include "shell/tools/ImageFiles.h"

namespace shell {
namespace {

constexpr const char* kSheetMetatable = "parvel.ContactSheet";

ContactSheet* CheckSheet(lua_State* L) {
  return *static_cast<ContactSheet**>(luaL_checkudata(L, 1, kSheetMetatable));
}

// A positive number at `index`, the aspect of a picture; 0 for anything else.
double AspectArgument(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER ? lua_tonumber(L, index) : 0; }

// add(image, first line, second line[, aspect]): a cell of the picture shown at the
// aspect (width over height) of what it shows, by default its own.
int SheetAdd(lua_State* L) {
  ContactSheet* sheet = CheckSheet(L);
  auto* picture = parvel::ToHostImage(L, 2);
  if (!picture) luaL_argerror(L, 2, "an image");
  sheet->Add(*picture, AspectArgument(L, 5), StringArgument(L, 3), StringArgument(L, 4));
  return 0;
}

// set_aspect(aspect): the last cell's picture shown at that aspect, known only later.
int SheetSetAspect(lua_State* L) {
  CheckSheet(L)->SetLastAspect(AspectArgument(L, 2));
  return 0;
}

int SheetCount(lua_State* L) {
  lua_pushnumber(L, CheckSheet(L)->Count());
  return 1;
}

// write(path): the sheet as a PNG file; true when written, else false and why.
int SheetWrite(lua_State* L) {
  ContactSheet* sheet = CheckSheet(L);
  dravik::Image image;
  if (!sheet->Compose(&image)) {
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "the sheet could not be composed");
    return 2;
  }
  errno = 0;
  const bool written = WritePngFile(image, StringArgument(L, 2).c_str());
  return PushWriteResult(L, written, errno);
}

int SheetGc(lua_State* L) {
  auto** sheet = static_cast<ContactSheet**>(luaL_checkudata(L, 1, kSheetMetatable));
  delete *sheet;
  *sheet = nullptr;
  return 0;
}

// contact_sheet(columns, box): a new, empty sheet. NaN reads 0, which the ranges refuse.
int NewContactSheet(lua_State* L) {
  const int columns = PlainInt(luaL_optnumber(L, 1, 6));
  const int box = PlainInt(luaL_optnumber(L, 2, 256));
  if (columns < 1 || columns > 64 || box < 16 || box > 1024) return luaL_error(L, "contact_sheet: columns 1..64, box 16..1024");
  auto** slot = static_cast<ContactSheet**>(lua_newuserdata(L, sizeof(ContactSheet*)));
  *slot = new ContactSheet(columns, box);
  if (luaL_newmetatable(L, kSheetMetatable)) {
    static const luaL_Reg kMethods[] = {{"add", SheetAdd},     {"set_aspect", SheetSetAspect}, {"count", SheetCount},
                                        {"write", SheetWrite}, {nullptr, nullptr}};
    lua_newtable(L);
    luaL_register(L, nullptr, kMethods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, SheetGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  return 1;
}

}  // namespace

void AddContactSheetFunction(lua_State* L) {
  lua_pushcfunction(L, NewContactSheet);
  lua_setfield(L, -2, "contact_sheet");
}

}  // namespace shell
