// The script class AlbumPathLayout: its global constructor, its destructor and its
// three methods, in the class's table order.
#include <new>

#include "service/AlbumPathLayout.h"
#include "service/binding/ModuleFunctions.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

namespace {

using Parvel::Services::Vistorel::AlbumPathLayout;

AlbumPathLayout* Self(lua_State* L) { return script::ReadSelf<AlbumPathLayout>(L, VistorelType(kTypeAlbumPathLayout)); }

int ResetItemsZRotation(lua_State* L) {
  Self(L)->ResetItemsZRotation();
  return 0;
}

int GetItemZRotation(lua_State* L) {
  AlbumPathLayout* layout = Self(L);
  script::PushFloat(L, layout->GetItemZRotation(script::ReadInt(L, 2)));
  return 1;
}

int ReflectItemZRotation(lua_State* L) {
  AlbumPathLayout* layout = Self(L);
  layout->ReflectItemZRotation(script::ReadInt(L, 2));
  return 0;
}

}  // namespace

SwigMethod g_AlbumPathLayoutMethods[] = {
    {u"ResetItemsZRotation", ResetItemsZRotation},
    {u"GetItemZRotation", GetItemZRotation},
    {u"ReflectItemZRotation", ReflectItemZRotation},
    {nullptr, nullptr},
};

SwigAttribute g_AlbumPathLayoutAttributes[] = {
    {nullptr, nullptr, nullptr},
};

// Arguments are ignored. The memory comes from the service's counted allocator; a
// refusal gives nil and constructs nothing.
int Script_new_AlbumPathLayout(lua_State* L) {
  void* memory = ::operator new(sizeof(AlbumPathLayout), std::nothrow);
  if (!memory) {
    lua_pushnil(L);
    return 1;
  }
  script::PushObject(L, new (memory) AlbumPathLayout, VistorelType(kTypeAlbumPathLayout), true);
  return 1;
}

// The deleting destructor, through the engine base's virtual destructor.
void Script_delete_AlbumPathLayout(void* object) { delete static_cast<AlbumPathLayout*>(object); }
