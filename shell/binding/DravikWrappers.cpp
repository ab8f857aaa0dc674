// Script classes of the dravik engine. The image's is here; each further engine
// class (nodes, components, clips, sprites, layouts) gets its record beside it and
// its type's entry in HostModule.cpp.
//   Image()                  a new, empty image that the script owns
//   image:GetWidth()  image:GetHeight()
//   image:LoadMemory(bytes)  takes a copy of an in-memory BMP held in a string
//   image:WriteBmpFile(path) image:WritePngFile(path)
#include "HostTypes.h"
#include "host/dravik/Image.h"
#include "shell/tools/ImageFiles.h"
#include "binding_runtime/ScriptValues.h"

namespace {

dravik::Image* Self(lua_State* L) { return script::ReadSelf<dravik::Image>(L, HostType(kHostImage)); }

int New(lua_State* L) {
  script::PushObject(L, new dravik::Image(), HostType(kHostImage), true);
  return 1;
}

int GetWidth(lua_State* L) {
  script::PushInt(L, Self(L)->GetWidth());
  return 1;
}

int GetHeight(lua_State* L) {
  script::PushInt(L, Self(L)->GetHeight());
  return 1;
}

int LoadMemory(lua_State* L) {
  dravik::Image* image = Self(L);
  std::size_t size = 0;
  const char* bytes = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &size) : nullptr;
  const bool loaded = bytes && size <= 0xFFFFFFFFu &&
                      image->LoadMemory(reinterpret_cast<const BYTE*>(bytes), static_cast<DWORD>(size));
  if (!bytes) image->Clear();
  script::PushBool(L, loaded);
  return 1;
}

// Paths are Linux paths, passed through as the script's bytes.
int WriteFile(lua_State* L, bool png) {
  dravik::Image* image = Self(L);
  const char* path = lua_tostring(L, 2);
  script::PushBool(L, path && (png ? shell::WritePngFile(*image, path) : shell::WriteBmpFile(*image, path)));
  return 1;
}

int WriteBmpFile(lua_State* L) { return WriteFile(L, false); }
int WritePngFile(lua_State* L) { return WriteFile(L, true); }

SwigMethod g_ImageMethods[] = {
    {u"GetWidth", GetWidth},         {u"GetHeight", GetHeight},       {u"LoadMemory", LoadMemory},
    {u"WriteBmpFile", WriteBmpFile}, {u"WritePngFile", WritePngFile}, {nullptr, nullptr},
};
SwigAttribute g_ImageAttributes[] = {{nullptr, nullptr, nullptr}};
SwigClass* g_NoBases[] = {nullptr};
const SwigChar* g_NoBaseNames[] = {nullptr};
SwigTypeInfo* g_ImageTypeHolder = nullptr;

}  // namespace

SwigClass g_HostImageClass = {u"Image",          &g_HostTypes[kHostImage], New,       DeleteHostObject<dravik::Image>,
                              g_ImageMethods,   g_ImageAttributes,        g_NoBases, g_NoBaseNames,
                              &g_ImageTypeHolder};
