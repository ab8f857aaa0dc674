// The module's static tables, its initialisation and its opener.
#include "service/binding/VistorelModule.h"

#include "service/binding/ModuleCasts.h"
#include "service/binding/ModuleFunctions.h"
#include "service/binding/OutParamBoolWrappers.h"

namespace {

// Types and classes refer to each other: a type record holds the address of its class record, and
// a class record points into g_Types. These declarations let the type records take those addresses
// before the class records are defined.
extern SwigClass g_AlbumPathLayoutClass;
extern SwigClass g_ZAVVistorelClass;
extern SwigClass g_OutParamBoolClass;

// The module's own type records, in mangled-name order.
SwigTypeInfo g_TypeAlbumPathLayout = {u"_p_Parvel__Services__Vistorel__AlbumPathLayout",
                                      u"Parvel::Services::Vistorel::AlbumPathLayout *", nullptr, nullptr,
                                      &g_AlbumPathLayoutClass, 0};
SwigTypeInfo g_TypeZAVVistorel = {u"_p_Parvel__Services__Vistorel__ZAVVistorel",
                                  u"Parvel::Services::Vistorel::ZAVVistorel *", nullptr, nullptr, &g_ZAVVistorelClass,
                                  0};
// The null fifth field means that this module brings no class for the type. Its objects get
// methods in the script when another module of the state supplies the class, as the host does for
// dravik::Image.
SwigTypeInfo g_TypeComponent = {u"_p_dravik__Component", u"dravik::Component *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeILayout = {u"_p_dravik__ILayout", u"dravik::ILayout *", nullptr, nullptr, nullptr, 0};
// With a null readable name the type has just its mangled one. In this module it serves as a
// source type in Node's cast list.
SwigTypeInfo g_TypeIListItem = {u"_p_dravik__IListItem", nullptr, nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeIListLayout = {u"_p_dravik__IListLayout", u"dravik::IListLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeISequentialListLayout = {u"_p_dravik__ISequentialListLayout", nullptr, nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeImage = {u"_p_dravik__Image", u"dravik::Image *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeNode = {u"_p_dravik__Node", u"dravik::Node *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypePathLayout = {u"_p_dravik__PathLayout", u"dravik::PathLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeTileLayout = {u"_p_dravik__TileLayout", u"dravik::TileLayout *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_TypeILuaEvent = {u"_p_fennick__detail__ILuaEvent", u"fennick::detail::ILuaEvent *", nullptr, nullptr,
                                nullptr, 0};
SwigTypeInfo g_TypeOutParamBool = {u"_p_out_paramTbool_t", u"out_param<bool > *", nullptr, nullptr,
                                   &g_OutParamBoolClass, 0};

// A record's position is its VistorelTypeIndex, so this list, the enum and g_InitialCasts have to
// change together. kTypeNode, for instance, is 8, and g_TypeNode and g_CastsNode stand at position
// 8 of their arrays.
SwigTypeInfo* g_InitialTypes[kVistorelTypeCount] = {
    &g_TypeAlbumPathLayout, &g_TypeZAVVistorel,  &g_TypeComponent, &g_TypeILayout, &g_TypeIListItem,
    &g_TypeIListLayout,     &g_TypeISequentialListLayout,          &g_TypeImage,   &g_TypeNode,
    &g_TypePathLayout,      &g_TypeTileLayout,   &g_TypeILuaEvent, &g_TypeOutParamBool,
};

// The types a state's objects carry, filled by the module's initialisation.
SwigTypeInfo* g_Types[kVistorelTypeCount + 1] = {};

// Each type's accepted source types: itself first, then the others.
SwigCastInfo g_CastsAlbumPathLayout[] = {{&g_TypeAlbumPathLayout, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsZAVVistorel[] = {{&g_TypeZAVVistorel, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsComponent[] = {{&g_TypeComponent, nullptr, nullptr, nullptr}, {}};
// An object of a listed source type is accepted where a dravik::ILayout is wanted.
// SwigCastIdentity leaves the address as it is, the type's own entry needs no converter, and the
// empty entry ends the list.
SwigCastInfo g_CastsILayout[] = {
    {&g_TypeILayout, nullptr, nullptr, nullptr},
    {&g_TypeIListLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypePathLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypeAlbumPathLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypeISequentialListLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypeTileLayout, SwigCastIdentity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsIListItem[] = {{&g_TypeIListItem, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsIListLayout[] = {
    {&g_TypeIListLayout, nullptr, nullptr, nullptr},
    {&g_TypePathLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypeAlbumPathLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypeTileLayout, SwigCastIdentity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsISequentialListLayout[] = {{&g_TypeISequentialListLayout, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsImage[] = {{&g_TypeImage, nullptr, nullptr, nullptr}, {}};
// An IListItem needs a real converter, since the Node part of the item may lie at another address;
// passing the address on unchanged could then give a pointer that is not a Node.
SwigCastInfo g_CastsNode[] = {
    {&g_TypeNode, nullptr, nullptr, nullptr},
    {&g_TypeIListItem, SwigCastIListItemToNode, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsPathLayout[] = {
    {&g_TypePathLayout, nullptr, nullptr, nullptr},
    {&g_TypeAlbumPathLayout, SwigCastIdentity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsTileLayout[] = {
    {&g_TypeTileLayout, nullptr, nullptr, nullptr},
    {&g_TypePathLayout, SwigCastIdentity, nullptr, nullptr},
    {&g_TypeAlbumPathLayout, SwigCastIdentity, nullptr, nullptr},
    {},
};
SwigCastInfo g_CastsILuaEvent[] = {{&g_TypeILuaEvent, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_CastsOutParamBool[] = {{&g_TypeOutParamBool, nullptr, nullptr, nullptr}, {}};

SwigCastInfo* g_InitialCasts[kVistorelTypeCount] = {
    g_CastsAlbumPathLayout, g_CastsZAVVistorel, g_CastsComponent,  g_CastsILayout,     g_CastsIListItem,
    g_CastsIListLayout,     g_CastsISequentialListLayout,          g_CastsImage,       g_CastsNode,
    g_CastsPathLayout,      g_CastsTileLayout,  g_CastsILuaEvent,  g_CastsOutParamBool,
};

SwigModuleInfo g_Module = {g_Types, kVistorelTypeCount, nullptr, g_InitialTypes, g_InitialCasts, nullptr};

// Class records.
SwigTypeInfo* g_OutParamBoolTypeHolder = nullptr;
SwigClass* g_OutParamBoolBases[] = {nullptr};
const SwigChar* g_OutParamBoolBaseNames[] = {nullptr};
// The record points at a slot of g_Types instead of at g_TypeOutParamBool, because the merge may
// put another module's record of the same mangled name into the slot. The null third field means
// that the class has no constructor function.
SwigClass g_OutParamBoolClass = {u"out_param_bool",         &g_Types[kTypeOutParamBool], nullptr,
                                 Script_delete_out_param_bool, g_OutParamBoolMethods,     g_OutParamBoolAttributes,
                                 g_OutParamBoolBases,     g_OutParamBoolBaseNames,     &g_OutParamBoolTypeHolder};

SwigTypeInfo* g_ZAVVistorelTypeHolder = nullptr;
SwigClass* g_ZAVVistorelBases[] = {nullptr};
const SwigChar* g_ZAVVistorelBaseNames[] = {nullptr};
SwigClass g_ZAVVistorelClass = {u"ZAVVistorel",         &g_Types[kTypeZAVVistorel], Script_new_ZAVVistorel,
                                Script_delete_ZAVVistorel, g_ZAVVistorelMethods,     g_ZAVVistorelAttributes,
                                g_ZAVVistorelBases,     g_ZAVVistorelBaseNames,     &g_ZAVVistorelTypeHolder};

SwigTypeInfo* g_AlbumPathLayoutTypeHolder = nullptr;
// The first slot starts empty and belongs to the base named at the same position in
// g_AlbumPathLayoutBaseNames; the second null ends the list. The base is given by name because
// this module has no class record for dravik::PathLayout.
SwigClass* g_AlbumPathLayoutBases[] = {nullptr, nullptr};
const SwigChar* g_AlbumPathLayoutBaseNames[] = {u"dravik::PathLayout *", nullptr};
SwigClass g_AlbumPathLayoutClass = {
    u"AlbumPathLayout",         &g_Types[kTypeAlbumPathLayout], Script_new_AlbumPathLayout,
    Script_delete_AlbumPathLayout, g_AlbumPathLayoutMethods,     g_AlbumPathLayoutAttributes,
    g_AlbumPathLayoutBases,     g_AlbumPathLayoutBaseNames,     &g_AlbumPathLayoutTypeHolder};

// These functions get flat global names because they are called without a facade object. The pair
// of nulls ends the table, so new rows go before it.
const SwigMethod g_Functions[] = {
    {u"ZAVVistorel_GetPlatform", Script_ZAVVistorel_GetPlatform},
    {u"ZAVVistorel_PhotoItemMultiSampling", Script_ZAVVistorel_PhotoItemMultiSampling},
    {u"ZAVVistorel_IsPanelHVGA", Script_ZAVVistorel_IsPanelHVGA},
    {nullptr, nullptr},
};

const SwigConstant g_Constants[] = {
    {kSwigConstantInteger, u"PARVEL_PLATFORM_NONE", 0, 0, nullptr, nullptr},
    {kSwigConstantInteger, u"PARVEL_PLATFORM_YARRO", 1, 0, nullptr, nullptr},
    {kSwigConstantInteger, u"PARVEL_PLATFORM_TOHMA", 2, 0, nullptr, nullptr},
    {kSwigConstantInteger, u"PARVEL_PLATFORM_VIMRO_S2", 3, 0, nullptr, nullptr},
    {kSwigConstantInteger, u"PARVEL_PLATFORM_SELUND_S2", 4, 0, nullptr, nullptr},
    {kSwigConstantInteger, u"PARVEL_PLATFORM_KERAV", 5, 0, nullptr, nullptr},
    {kSwigConstantEnd, nullptr, 0, 0, nullptr, nullptr},
};

// Process-wide: the type merge and the client-data propagation run once.
bool g_TypesMerged = false;
// Both flags live as long as the process, so a second Lua state that opens the module passes the
// same flags and shares the g_Types already filled.
bool g_Propagated = false;

}  // namespace


// Gives null until the module has been opened once in the process, since g_Types starts zeroed.
// Afterwards the record may belong to another module that registered the same mangled name. The
// index is not checked.
SwigTypeInfo* VistorelType(VistorelTypeIndex index) { return g_Types[index]; }

SwigModuleInfo* VistorelModuleInfo() { return &g_Module; }

int OpenScriptModule(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  // This has to come before the install step, because the class records reach their types through
  // g_Types, which is filled here.
  SwigInitializeModule(L, &g_Module, &g_TypesMerged);
  SwigInstallModule(L, &g_Module, &g_Propagated, g_Functions, g_Constants);
  // Takes the globals table off again, so that the count below sees the caller's arguments alone.
  // With one argument the top is 1 and that argument is returned; with none it is 0. Left on the
  // stack, the table itself would be returned.
  lua_pop(L, 1);
  // Its last argument (require passes the module name); nothing when it had none.
  return lua_gettop(L) > 0 ? 1 : 0;
}
