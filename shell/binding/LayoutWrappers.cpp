// Script classes of the engine's layouts and item list. Vectors cross as three
// numbers; indexes and counts as integers.
//   TileLayout()  PathLayout()  ItemList()      new objects that the script owns
//   layout:SetViewportSize(x, y, z)  GetViewportSize()  SetTileSize(x, y, z)  GetTileSize()
//   layout:SetDisableVirtualization(on)
//   layout:GetScrollOffset()  SetScrollOffset(x, y, z)  GetMaxScrollOffset()
//   layout:GetScrollFraction()  SetScrollFraction(x, y, z)  GetScrollPos()  GetHeadIndex()
//   layout:GetItemPosition(i)  GetItemOpacity(i)  GetItemScale(i)  GetItemRotation(i)
//     what the layout answers for item i (a derived layout's own answers included)
//   path:AddPathPoint(x, y, z, opacity)  ClearPath()  GetPathPointCount()  GetRealizedCount()
//   list:AddItem(item)          the list takes the item; false when refused; an item
//                               had from the list, or handed to it, dies with it
//   list:GetItemCount()  GetItem(i)  SetLayout(layout or nil)  GetHeadIndex()
//   list:UpdateLayout(force)  GetFirstRealized()  GetLastRealized()
#include "EngineValues.h"
#include "HostTypes.h"
#include "host/dravik/ItemList.h"
#include "host/dravik/PathLayout.h"
#include "binding_runtime/ScriptValues.h"

namespace {

using namespace engine_script;

dravik::TileLayout* SelfTile(lua_State* L) { return script::ReadSelf<dravik::TileLayout>(L, HostType(kHostTileLayout)); }
dravik::PathLayout* SelfPath(lua_State* L) { return script::ReadSelf<dravik::PathLayout>(L, HostType(kHostPathLayout)); }
dravik::ItemList* SelfList(lua_State* L) { return script::ReadSelf<dravik::ItemList>(L, HostType(kHostItemList)); }

// --- TileLayout --------------------------------------------------------------

int TileNew(lua_State* L) {
  script::PushObject(L, new dravik::TileLayout, HostType(kHostTileLayout), true);
  return 1;
}

template <void (dravik::TileLayout::*Set)(const dravik::Vector3F&)>
int SetVector(lua_State* L) {
  dravik::TileLayout* layout = SelfTile(L);
  (layout->*Set)(ReadVector(L, 2));
  return 0;
}
template <dravik::Vector3F (dravik::TileLayout::*Get)()>
int GetVector(lua_State* L) {
  dravik::TileLayout* layout = SelfTile(L);
  return PushVector(L, (layout->*Get)());
}
// Virtual operations are called through the layout, so a derived layout answers.
int SetViewportSize(lua_State* L) {
  dravik::TileLayout* layout = SelfTile(L);
  static_cast<dravik::ILayout*>(layout)->SetViewportSize(ReadVector(L, 2));
  return 0;
}
int GetViewportSize(lua_State* L) { return PushVector(L, static_cast<dravik::ILayout*>(SelfTile(L))->GetViewportSize()); }
int SetTileSize(lua_State* L) {
  dravik::TileLayout* layout = SelfTile(L);
  layout->SetTileSize(ReadVector(L, 2));
  return 0;
}
int GetTileSize(lua_State* L) { return PushVector(L, SelfTile(L)->GetTileSize()); }
int SetDisableVirtualization(lua_State* L) {
  dravik::TileLayout* layout = SelfTile(L);
  static_cast<dravik::ILayout*>(layout)->SetDisableVirtualization(script::ReadBool(L, 2));
  return 0;
}
int GetScrollFraction(lua_State* L) { return PushVector(L, static_cast<dravik::ILayout*>(SelfTile(L))->GetScrollFraction()); }
int SetScrollFraction(lua_State* L) {
  dravik::TileLayout* layout = SelfTile(L);
  static_cast<dravik::ILayout*>(layout)->SetScrollFraction(ReadVector(L, 2));
  return 0;
}
int GetScrollPos(lua_State* L) { return PushVector(L, static_cast<dravik::ILayout*>(SelfTile(L))->GetScrollPos()); }
int GetHeadIndex(lua_State* L) {
  script::PushInt(L, SelfTile(L)->GetHeadIndex());
  return 1;
}
int GetItemPosition(lua_State* L) {
  dravik::IListLayout* layout = SelfTile(L);
  return PushVector(L, layout->GetItemPosition(script::ReadInt(L, 2)));
}
int GetItemOpacity(lua_State* L) {
  dravik::IListLayout* layout = SelfTile(L);
  script::PushFloat(L, layout->GetItemOpacity(script::ReadInt(L, 2)));
  return 1;
}
int GetItemScale(lua_State* L) {
  dravik::IListLayout* layout = SelfTile(L);
  return PushVector(L, layout->GetItemScale(script::ReadInt(L, 2)));
}
int GetItemRotation(lua_State* L) {
  dravik::IListLayout* layout = SelfTile(L);
  return PushVector(L, layout->GetItemRotation(script::ReadInt(L, 2)));
}

using dravik::TileLayout;
SwigMethod g_TileMethods[] = {
    {u"SetViewportSize", SetViewportSize},
    {u"GetViewportSize", GetViewportSize},
    {u"SetTileSize", SetTileSize},
    {u"GetTileSize", GetTileSize},
    {u"SetDisableVirtualization", SetDisableVirtualization},
    {u"GetScrollOffset", GetVector<&TileLayout::GetScrollOffset>},
    {u"SetScrollOffset", SetVector<&TileLayout::SetScrollOffset>},
    {u"GetMaxScrollOffset", GetVector<&TileLayout::GetMaxScrollOffset>},
    {u"GetScrollFraction", GetScrollFraction},
    {u"SetScrollFraction", SetScrollFraction},
    {u"GetScrollPos", GetScrollPos},
    {u"GetHeadIndex", GetHeadIndex},
    {u"GetItemPosition", GetItemPosition},
    {u"GetItemOpacity", GetItemOpacity},
    {u"GetItemScale", GetItemScale},
    {u"GetItemRotation", GetItemRotation},
    {nullptr, nullptr}};

// --- PathLayout --------------------------------------------------------------

int PathNew(lua_State* L) {
  script::PushObject(L, new dravik::PathLayout, HostType(kHostPathLayout), true);
  return 1;
}
int AddPathPoint(lua_State* L) {
  dravik::PathLayout* layout = SelfPath(L);
  layout->AddPathPoint(ReadVector(L, 2), ReadFloat(L, 5));
  return 0;
}
int ClearPath(lua_State* L) {
  SelfPath(L)->ClearPath();
  return 0;
}
int GetPathPointCount(lua_State* L) {
  script::PushUnsigned(L, SelfPath(L)->GetPathPointCount());
  return 1;
}
int GetRealizedCount(lua_State* L) {
  script::PushUnsigned(L, SelfPath(L)->GetRealizedCount());
  return 1;
}
SwigMethod g_PathMethods[] = {{u"AddPathPoint", AddPathPoint},
                              {u"ClearPath", ClearPath},
                              {u"GetPathPointCount", GetPathPointCount},
                              {u"GetRealizedCount", GetRealizedCount},
                              {nullptr, nullptr}};

// --- ItemList ----------------------------------------------------------------

int ListNew(lua_State* L) {
  script::PushObject(L, new dravik::ItemList, HostType(kHostItemList), true);
  return 1;
}
int AddItem(lua_State* L) {
  dravik::ItemList* list = SelfList(L);
  auto* item = script::ReadObject<dravik::ListItem>(L, 2, HostType(kHostListItem));
  return PushTaken(L, 1, 2, list->AddItem(item));
}
int GetItemCount(lua_State* L) {
  script::PushInt(L, SelfList(L)->GetItemCount());
  return 1;
}
int GetItem(lua_State* L) {
  dravik::ItemList* list = SelfList(L);
  script::PushDependent(L, 1, list->GetItem(script::ReadInt(L, 2)), HostType(kHostListItem));
  return 1;
}
// The layout stays the script's; the list lets it go when either is collected.
int SetLayout(lua_State* L) {
  dravik::ItemList* list = SelfList(L);
  list->SetLayout(script::ReadObject<dravik::TileLayout>(L, 2, HostType(kHostTileLayout)));
  return 0;
}
int ListGetHeadIndex(lua_State* L) {
  script::PushInt(L, SelfList(L)->GetHeadIndex());
  return 1;
}
int UpdateLayout(lua_State* L) {
  dravik::ItemList* list = SelfList(L);
  list->UpdateLayout(script::ReadBool(L, 2));
  return 0;
}
int GetFirstRealized(lua_State* L) {
  script::PushInt(L, SelfList(L)->GetFirstRealized());
  return 1;
}
int GetLastRealized(lua_State* L) {
  script::PushInt(L, SelfList(L)->GetLastRealized());
  return 1;
}
SwigMethod g_ListMethods[] = {{u"AddItem", AddItem},
                              {u"GetItemCount", GetItemCount},
                              {u"GetItem", GetItem},
                              {u"SetLayout", SetLayout},
                              {u"GetHeadIndex", ListGetHeadIndex},
                              {u"UpdateLayout", UpdateLayout},
                              {u"GetFirstRealized", GetFirstRealized},
                              {u"GetLastRealized", GetLastRealized},
                              {nullptr, nullptr}};

// --- Records -----------------------------------------------------------------

SwigAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
const SwigChar* g_NoBaseNames[] = {nullptr};
const SwigChar* g_TileBase[] = {u"dravik::TileLayout *", nullptr};
SwigClass* g_TileBases[] = {nullptr};
SwigClass* g_PathBases[] = {nullptr, nullptr};
SwigClass* g_ListBases[] = {nullptr};
SwigTypeInfo* g_TileHolder = nullptr;
SwigTypeInfo* g_PathHolder = nullptr;
SwigTypeInfo* g_ListHolder = nullptr;

}  // namespace

SwigClass g_HostTileLayoutClass = {u"TileLayout",  &g_HostTypes[kHostTileLayout], TileNew,       DeleteHostObject<dravik::TileLayout>,
                                   g_TileMethods, g_NoAttributes,                 g_TileBases,   g_NoBaseNames,
                                   &g_TileHolder};
SwigClass g_HostPathLayoutClass = {u"PathLayout",  &g_HostTypes[kHostPathLayout], PathNew,     DeleteHostObject<dravik::PathLayout>,
                                   g_PathMethods, g_NoAttributes,                 g_PathBases, g_TileBase,
                                   &g_PathHolder};
SwigClass g_HostItemListClass = {u"ItemList",    &g_HostTypes[kHostItemList], ListNew,       DeleteHostObject<dravik::ItemList>,
                                 g_ListMethods, g_NoAttributes,               g_ListBases,   g_NoBaseNames,
                                 &g_ListHolder};
