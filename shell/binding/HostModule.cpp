// The host module's static tables and opener.
#include "shell/binding/HostModule.h"

#include "HostTypes.h"
#include "binding_runtime/ScriptValues.h"
#include "host/dravik/Component.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/IListItem.h"

namespace {

// Serves the layout casts, which keep the address as it is; that holds only where the accepted
// layout's target part starts at the object's own address.
void* Identity(void* pointer) { return pointer; }

// Converters between the engine's classes: each gives the address of the base part
// (a list item's node is a virtual base, so its place is the object's to say).
template <class From, class To>
void* Upcast(void* pointer) {
  // The void* must hold exactly a From*, as the source type's userdata stores it, because the
  // inner cast checks nothing. The object must still be alive when a virtual base has to be
  // located through it.
  return static_cast<To*>(static_cast<From*>(pointer));
}

// The casts field starts null in all these records; the accepted source types are listed apart, in
// g_InitialCasts. Two class objects naming the same type share one record.
SwigTypeInfo g_Asset = {u"_p_dravik__Asset", u"dravik::Asset *", nullptr, nullptr, &g_HostAssetClass, 0};
SwigTypeInfo g_Component = {u"_p_dravik__Component", u"dravik::Component *", nullptr, nullptr, &g_HostComponentClass, 0};
SwigTypeInfo g_GLESSprite2D = {u"_p_dravik__GLESSprite2D", u"dravik::GLESSprite2D *", nullptr, nullptr,
                               &g_HostGLESSprite2DClass, 0};
// A null class record means that scripts see no class for this type. It still takes part in
// conversions, as a target that accepts the concrete layouts.
SwigTypeInfo g_ILayout = {u"_p_dravik__ILayout", u"dravik::ILayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_IListItem = {u"_p_dravik__IListItem", u"dravik::IListItem *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_IListLayout = {u"_p_dravik__IListLayout", u"dravik::IListLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_ISequentialListLayout = {u"_p_dravik__ISequentialListLayout", u"dravik::ISequentialListLayout *",
                                        nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_Image = {u"_p_dravik__Image", u"dravik::Image *", nullptr, nullptr, &g_HostImageClass, 0};
SwigTypeInfo g_ItemList = {u"_p_dravik__ItemList", u"dravik::ItemList *", nullptr, nullptr, &g_HostItemListClass, 0};
SwigTypeInfo g_ListItem = {u"_p_dravik__ListItem", u"dravik::ListItem *", nullptr, nullptr, &g_HostListItemClass, 0};
SwigTypeInfo g_MovieClip = {u"_p_dravik__MovieClip", u"dravik::MovieClip *", nullptr, nullptr, &g_HostMovieClipClass, 0};
SwigTypeInfo g_Node = {u"_p_dravik__Node", u"dravik::Node *", nullptr, nullptr, &g_HostNodeClass, 0};
SwigTypeInfo g_PathLayout = {u"_p_dravik__PathLayout", u"dravik::PathLayout *", nullptr, nullptr,
                             &g_HostPathLayoutClass, 0};
SwigTypeInfo g_TileLayout = {u"_p_dravik__TileLayout", u"dravik::TileLayout *", nullptr, nullptr,
                             &g_HostTileLayoutClass, 0};
SwigTypeInfo g_ILuaEvent = {u"_p_fennick__detail__ILuaEvent", u"fennick::detail::ILuaEvent *", nullptr, nullptr,
                            &g_HostLuaEventClass, 0};

// Entries stand in ascending character-code order of their mangled names, so ISequentialListLayout
// comes before Image. The position is also the index that HostType takes, so a new type must go in
// at the same place here, in g_InitialCasts and in HostTypeIndex.
SwigTypeInfo* g_InitialTypes[kHostTypeCount] = {
    &g_Asset,       &g_Component, &g_GLESSprite2D, &g_ILayout,    &g_IListItem,
    &g_IListLayout, &g_ISequentialListLayout,      &g_Image,      &g_ItemList,
    &g_ListItem,    &g_MovieClip, &g_Node,         &g_PathLayout, &g_TileLayout,
    &g_ILuaEvent,
};

using dravik::Asset;
using dravik::Component;
using dravik::GLESSprite2D;
using dravik::IListItem;
using dravik::ListItem;
using dravik::MovieClip;
using dravik::Node;

// Each array lists the source types accepted where its own type is wanted, starting with the type
// itself, whose pointer needs no converter. Indirect bases are listed outright: a MovieClip
// reaches Asset through its own entry, not by way of Node. The empty record's null type ends the
// array.
SwigCastInfo g_CastsAsset[] = {
    {&g_Asset, nullptr, nullptr, nullptr},
    {&g_Node, Upcast<Node, Asset>, nullptr, nullptr},
    {&g_Component, Upcast<Component, Asset>, nullptr, nullptr},
    {&g_MovieClip, Upcast<MovieClip, Asset>, nullptr, nullptr},
    {&g_ListItem, Upcast<ListItem, Asset>, nullptr, nullptr},
    {&g_IListItem, Upcast<IListItem, Asset>, nullptr, nullptr},
    {&g_GLESSprite2D, Upcast<GLESSprite2D, Asset>, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsComponent[] = {{&g_Component, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsGLESSprite2D[] = {{&g_GLESSprite2D, nullptr, nullptr, nullptr}, {}};
// The layouts convert without an address change, unlike the node classes above.
SwigCastInfo g_CastsILayout[] = {
    {&g_ILayout, nullptr, nullptr, nullptr},
    {&g_IListLayout, Identity, nullptr, nullptr},
    {&g_PathLayout, Identity, nullptr, nullptr},
    {&g_ISequentialListLayout, Identity, nullptr, nullptr},
    {&g_TileLayout, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsIListItem[] = {
    {&g_IListItem, nullptr, nullptr, nullptr},
    {&g_ListItem, Upcast<ListItem, IListItem>, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsIListLayout[] = {
    {&g_IListLayout, nullptr, nullptr, nullptr},
    {&g_PathLayout, Identity, nullptr, nullptr},
    {&g_TileLayout, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsISequentialListLayout[] = {{&g_ISequentialListLayout, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsImage[] = {{&g_Image, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsItemList[] = {{&g_ItemList, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsListItem[] = {{&g_ListItem, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsMovieClip[] = {{&g_MovieClip, nullptr, nullptr, nullptr}, {}};
// Plain assets and sprites are absent, so a script value of those types is not accepted as a node.
SwigCastInfo g_CastsNode[] = {
    {&g_Node, nullptr, nullptr, nullptr},
    {&g_IListItem, Upcast<IListItem, Node>, nullptr, nullptr},
    {&g_ListItem, Upcast<ListItem, Node>, nullptr, nullptr},
    {&g_Component, Upcast<Component, Node>, nullptr, nullptr},
    {&g_MovieClip, Upcast<MovieClip, Node>, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsPathLayout[] = {{&g_PathLayout, nullptr, nullptr, nullptr}, {}};
// A PathLayout is accepted as a TileLayout, but not the reverse: g_CastsPathLayout lists only
// itself.
SwigCastInfo g_CastsTileLayout[] = {
    {&g_TileLayout, nullptr, nullptr, nullptr},
    {&g_PathLayout, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsILuaEvent[] = {{&g_ILuaEvent, nullptr, nullptr, nullptr}, {}};

// Runs parallel to g_InitialTypes: entry i holds the casts of type i, so a swap in one table alone
// would give types each other's converters.
SwigCastInfo* g_InitialCasts[kHostTypeCount] = {
    g_CastsAsset,       g_CastsComponent, g_CastsGLESSprite2D,          g_CastsILayout,    g_CastsIListItem,
    g_CastsIListLayout, g_CastsISequentialListLayout,                   g_CastsImage,      g_CastsItemList,
    g_CastsListItem,    g_CastsMovieClip, g_CastsNode,                  g_CastsPathLayout, g_CastsTileLayout,
    g_CastsILuaEvent,
};

// The count leaves out the null terminator, for which g_HostTypes has one extra slot. The next
// link stays null until the module is first initialised.
SwigModuleInfo g_Module = {g_HostTypes, kHostTypeCount, nullptr, g_InitialTypes, g_InitialCasts, nullptr};
// These flags belong to the process, not to a Lua state, so a second state that opens the module
// finds the one-time steps already marked as done.
bool g_TypesMerged = false;
bool g_Propagated = false;

}  // namespace

// All null until the module is initialised. Class records hold addresses of these slots rather
// than of the type records, so they can be built statically and still see what the merge puts
// here.
SwigTypeInfo* g_HostTypes[kHostTypeCount + 1] = {};

// Gives null before OpenHostModule has first run; the index is not checked.
SwigTypeInfo* HostType(HostTypeIndex index) { return g_HostTypes[index]; }

namespace parvel {

__attribute__((visibility("default"))) int OpenHostModule(lua_State* L) {
  // SwigInstallModule works on the table at the top of the stack, so the globals table stays there
  // until both calls are done.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  // Must come before the install step, which works with the merged types.
  SwigInitializeModule(L, &g_Module, &g_TypesMerged);
  // The two nulls stand for functions and constants: this module brings only its types and
  // classes.
  SwigInstallModule(L, &g_Module, &g_Propagated, nullptr, nullptr);
  lua_pop(L, 1);
  return 0;
}

// Nil gives null, and a value that is no live image raises a script error instead of returning. If
// the script owns the image, collecting its userdata destroys it, so the value must stay reachable
// in Lua while the pointer is in use.
__attribute__((visibility("default"))) dravik::Image* ToHostImage(lua_State* L, int index) {
  return script::ReadObject<dravik::Image>(L, index, HostType(kHostImage));
}

}  // namespace parvel
