// The host module's static tables and opener.
#include "host/binding/HostModule.h"

#include "HostTypes.h"
#include "host/dravik/IListItem.h"

namespace {

// Serves the casts in which the object keeps its address. A class whose base does not start at the
// same address needs a converter of its own, as list items have below.
void* Identity(void* pointer) { return pointer; }

// The void pointer must first become an IListItem again: only between the two class types can
// static_cast apply any offset between them.
void* ListItemToNode(void* pointer) {
  return static_cast<dravik::Node*>(static_cast<dravik::IListItem*>(pointer));
}

SwigTypeInfo g_Component = {u"_p_dravik__Component", u"dravik::Component *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_ILayout = {u"_p_dravik__ILayout", u"dravik::ILayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_IListItem = {u"_p_dravik__IListItem", u"dravik::IListItem *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_IListLayout = {u"_p_dravik__IListLayout", u"dravik::IListLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_ISequentialListLayout = {u"_p_dravik__ISequentialListLayout", u"dravik::ISequentialListLayout *",
                                        nullptr, nullptr, nullptr, 0};
// The fifth field ties a type to its class record; only this type and g_ILuaEvent have one here.
SwigTypeInfo g_Image = {u"_p_dravik__Image", u"dravik::Image *", nullptr, nullptr, &g_HostImageClass, 0};
SwigTypeInfo g_Node = {u"_p_dravik__Node", u"dravik::Node *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_PathLayout = {u"_p_dravik__PathLayout", u"dravik::PathLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TileLayout = {u"_p_dravik__TileLayout", u"dravik::TileLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_ILuaEvent = {u"_p_fennick__detail__ILuaEvent", u"fennick::detail::ILuaEvent *", nullptr, nullptr,
                            &g_HostLuaEventClass, 0};

// Position must equal the type's HostTypeIndex: g_Image stands sixth, and kHostImage is 5. The
// names sort by character code, so the capital S of ISequentialListLayout comes before the m of
// Image.
SwigTypeInfo* g_InitialTypes[kHostTypeCount] = {
    &g_Component, &g_ILayout, &g_IListItem,  &g_IListLayout, &g_ISequentialListLayout,
    &g_Image,     &g_Node,    &g_PathLayout, &g_TileLayout,  &g_ILuaEvent,
};

SwigCastInfo g_CastsComponent[] = {{&g_Component, nullptr, nullptr, nullptr}, {}};
// Each entry names a type accepted where an ILayout is wanted and the converter to apply, null for
// the type itself; the empty entry ends the list. Indirect descendants are listed too, so a new
// layout goes under every base it has: PathLayout appears here, under IListLayout and under
// TileLayout.
SwigCastInfo g_CastsILayout[] = {
    {&g_ILayout, nullptr, nullptr, nullptr},
    {&g_IListLayout, Identity, nullptr, nullptr},
    {&g_PathLayout, Identity, nullptr, nullptr},
    {&g_ISequentialListLayout, Identity, nullptr, nullptr},
    {&g_TileLayout, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsIListItem[] = {{&g_IListItem, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsIListLayout[] = {
    {&g_IListLayout, nullptr, nullptr, nullptr},
    {&g_PathLayout, Identity, nullptr, nullptr},
    {&g_TileLayout, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsISequentialListLayout[] = {{&g_ISequentialListLayout, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsImage[] = {{&g_Image, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsNode[] = {
    {&g_Node, nullptr, nullptr, nullptr},
    {&g_IListItem, ListItemToNode, nullptr, nullptr},
    {&g_Component, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsPathLayout[] = {{&g_PathLayout, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsTileLayout[] = {
    {&g_TileLayout, nullptr, nullptr, nullptr},
    {&g_PathLayout, Identity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsILuaEvent[] = {{&g_ILuaEvent, nullptr, nullptr, nullptr}, {}};

// Runs parallel to g_InitialTypes: the list at an index holds the casts to the type at that index.
SwigCastInfo* g_InitialCasts[kHostTypeCount] = {
    g_CastsComponent, g_CastsILayout, g_CastsIListItem,  g_CastsIListLayout, g_CastsISequentialListLayout,
    g_CastsImage,     g_CastsNode,    g_CastsPathLayout, g_CastsTileLayout,  g_CastsILuaEvent,
};

SwigModuleInfo g_Module = {g_HostTypes, kHostTypeCount, nullptr, g_InitialTypes, g_InitialCasts, nullptr};
bool g_TypesMerged = false;
bool g_Propagated = false;

}  // namespace

// Zeroed until the module is opened, so HostType gives null before then. The count passed in
// g_Module leaves out the extra last slot.
SwigTypeInfo* g_HostTypes[kHostTypeCount + 1] = {};

SwigTypeInfo* HostType(HostTypeIndex index) { return g_HostTypes[index]; }

namespace parvel {

// Returns no Lua values, and pops the globals table it pushed for the two runtime calls.
// Initializing comes first, because installing works on the module's type records.
__attribute__((visibility("default"))) int OpenHostModule(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  SwigInitializeModule(L, &g_Module, &g_TypesMerged);
  SwigInstallModule(L, &g_Module, &g_Propagated, nullptr, nullptr);
  lua_pop(L, 1);
  return 0;
}

}  // namespace parvel
