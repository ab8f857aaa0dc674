// Script classes of the engine's scene: assets, nodes, components and their clips,
// list items and GLESSprite2D sprites. Numbers cross as script numbers: an angle,
// an index or a size as an integer, a 16.16 value (scale, alpha, the multi-sampling
// values) as the number it stands for, positions and rotations as three numbers.
//   Node(name)  Component(name)  ListItem(name)  GLESSprite2D(name, width, height)
//     new objects that the script owns until a node or a list takes them; what a
//     node or a list holds, had from it or handed to it, dies with it (a script
//     that kept it gets "Invalid argument 1")
//   asset:GetName()  asset:GetVisible()  asset:SetVisible(shown)
//   node:AddChild(asset)        the node takes the asset; false when refused
//   node:GetChildCount()  node:GetChild(i)  node:FindAsset(name) (nil when none)
//   node:GetAngle()  node:SetAngle(degrees)
//   node:GetScaleX()  node:SetScaleX(s)  node:GetScaleY()  node:SetScaleY(s)
//   node:GetPosition()  node:GetOpacity()  node:GetRotation()  node:SetRotation(x, y, z)
//   component:GetComponentClip()
//   item:GetItemIndex()
//   sprite:GetWidth() SetWidth(w) GetHeight() SetHeight(h) GetAlpha() SetAlpha(percent)
//   sprite:GetMultiSampling() SetMultiSampling(on)
//   sprite:GetMultiSamplingWeight() GetMultiSamplingOffsetX() GetMultiSamplingOffsetY()
//     the values the sprite draws with (those announced last)
//   sprite:SetMultiSamplingWeight(v) SetMultiSamplingOffsetX(v) SetMultiSamplingOffsetY(v)
//     write and announce
#include "EngineValues.h"
#include "HostTypes.h"
#include "host/dravik/Component.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/IListItem.h"
#include "binding_runtime/ScriptValues.h"

namespace {

using namespace engine_script;

dravik::Asset* SelfAsset(lua_State* L) { return script::ReadSelf<dravik::Asset>(L, HostType(kHostAsset)); }
dravik::Node* SelfNode(lua_State* L) { return script::ReadSelf<dravik::Node>(L, HostType(kHostNode)); }
dravik::GLESSprite2D* SelfSprite(lua_State* L) {
  return script::ReadSelf<dravik::GLESSprite2D>(L, HostType(kHostGLESSprite2D));
}

// The name argument at `index`; the text lives on the stack until the wrapper returns.
LPCWSTR ReadName(lua_State* L, int index) { return script::ReadString(L, index).text; }

// --- Asset -------------------------------------------------------------------

int AssetGetName(lua_State* L) {
  script::PushString(L, SelfAsset(L)->GetName());
  return 1;
}
int AssetGetVisible(lua_State* L) {
  script::PushBool(L, SelfAsset(L)->GetVisible());
  return 1;
}
int AssetSetVisible(lua_State* L) {
  dravik::Asset* asset = SelfAsset(L);
  asset->SetVisible(script::ReadBool(L, 2));
  return 0;
}

SwigMethod g_AssetMethods[] = {
    {u"GetName", AssetGetName}, {u"GetVisible", AssetGetVisible}, {u"SetVisible", AssetSetVisible}, {nullptr, nullptr}};

// --- Node --------------------------------------------------------------------

int NodeNew(lua_State* L) {
  script::PushObject(L, new dravik::Node(ReadName(L, 1)), HostType(kHostNode), true);
  return 1;
}
int NodeAddChild(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  auto* child = script::ReadObject<dravik::Asset>(L, 2, HostType(kHostAsset));
  return PushTaken(L, 1, 2, node->AddChild(child));
}
int NodeGetChildCount(lua_State* L) {
  script::PushUnsigned(L, SelfNode(L)->GetChildCount());
  return 1;
}
int NodeGetChild(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  PushAsset(L, 1, node->GetChild(script::ReadUnsigned(L, 2)));
  return 1;
}
int NodeFindAsset(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  dravik::Asset* found = nullptr;
  node->GetAssetScope()->FindAsset(ReadName(L, 2), &found);
  PushAsset(L, 1, found);
  return 1;
}
int NodeGetAngle(lua_State* L) {
  script::PushInt(L, SelfNode(L)->GetAngle());
  return 1;
}
int NodeSetAngle(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  node->SetAngle(static_cast<short>(script::ReadInt(L, 2)));
  return 0;
}
int NodeGetScaleX(lua_State* L) {
  PushFixed(L, SelfNode(L)->GetScaleX());
  return 1;
}
int NodeSetScaleX(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  node->SetScaleX(ReadFixed(L, 2));
  return 0;
}
int NodeGetScaleY(lua_State* L) {
  PushFixed(L, SelfNode(L)->GetScaleY());
  return 1;
}
int NodeSetScaleY(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  node->SetScaleY(ReadFixed(L, 2));
  return 0;
}
int NodeGetPosition(lua_State* L) { return PushVector(L, SelfNode(L)->GetPosition()); }
int NodeGetOpacity(lua_State* L) {
  script::PushFloat(L, SelfNode(L)->GetOpacity());
  return 1;
}
int NodeGetRotation(lua_State* L) { return PushVector(L, SelfNode(L)->GetRotation()); }
int NodeSetRotation(lua_State* L) {
  dravik::Node* node = SelfNode(L);
  node->SetRotation(ReadVector(L, 2));
  return 0;
}

SwigMethod g_NodeMethods[] = {
    {u"AddChild", NodeAddChild},       {u"GetChildCount", NodeGetChildCount}, {u"GetChild", NodeGetChild},
    {u"FindAsset", NodeFindAsset},     {u"GetAngle", NodeGetAngle},           {u"SetAngle", NodeSetAngle},
    {u"GetScaleX", NodeGetScaleX},     {u"SetScaleX", NodeSetScaleX},         {u"GetScaleY", NodeGetScaleY},
    {u"SetScaleY", NodeSetScaleY},     {u"GetPosition", NodeGetPosition},     {u"GetOpacity", NodeGetOpacity},
    {u"GetRotation", NodeGetRotation}, {u"SetRotation", NodeSetRotation},     {nullptr, nullptr}};

// --- Component, MovieClip, ListItem ------------------------------------------

int ComponentNew(lua_State* L) {
  script::PushObject(L, new dravik::Component(ReadName(L, 1)), HostType(kHostComponent), true);
  return 1;
}
int ComponentGetComponentClip(lua_State* L) {
  auto* component = script::ReadSelf<dravik::Component>(L, HostType(kHostComponent));
  script::PushDependent(L, 1, component->GetComponentClip(), HostType(kHostMovieClip));
  return 1;
}
SwigMethod g_ComponentMethods[] = {{u"GetComponentClip", ComponentGetComponentClip}, {nullptr, nullptr}};

SwigMethod g_MovieClipMethods[] = {{nullptr, nullptr}};

int ListItemNew(lua_State* L) {
  script::PushObject(L, new dravik::ListItem(ReadName(L, 1)), HostType(kHostListItem), true);
  return 1;
}
int ListItemGetItemIndex(lua_State* L) {
  script::PushInt(L, script::ReadSelf<dravik::ListItem>(L, HostType(kHostListItem))->GetItemIndex());
  return 1;
}
SwigMethod g_ListItemMethods[] = {{u"GetItemIndex", ListItemGetItemIndex}, {nullptr, nullptr}};

// --- GLESSprite2D ------------------------------------------------------------

int SpriteNew(lua_State* L) {
  auto* sprite = new dravik::GLESSprite2D(ReadName(L, 1));
  sprite->SetWidth(script::ReadInt(L, 2));
  sprite->SetHeight(script::ReadInt(L, 3));
  script::PushObject(L, sprite, HostType(kHostGLESSprite2D), true);
  return 1;
}
int SpriteGetWidth(lua_State* L) {
  script::PushInt(L, SelfSprite(L)->GetWidth());
  return 1;
}
int SpriteSetWidth(lua_State* L) {
  dravik::GLESSprite2D* sprite = SelfSprite(L);
  sprite->SetWidth(script::ReadInt(L, 2));
  return 0;
}
int SpriteGetHeight(lua_State* L) {
  script::PushInt(L, SelfSprite(L)->GetHeight());
  return 1;
}
int SpriteSetHeight(lua_State* L) {
  dravik::GLESSprite2D* sprite = SelfSprite(L);
  sprite->SetHeight(script::ReadInt(L, 2));
  return 0;
}
int SpriteGetAlpha(lua_State* L) {
  PushFixed(L, SelfSprite(L)->GetAlpha());
  return 1;
}
int SpriteSetAlpha(lua_State* L) {
  dravik::GLESSprite2D* sprite = SelfSprite(L);
  sprite->SetAlpha(ReadFixed(L, 2));
  return 0;
}
int SpriteGetMultiSampling(lua_State* L) {
  script::PushBool(L, SelfSprite(L)->GetMultiSampling());
  return 1;
}
int SpriteSetMultiSampling(lua_State* L) {
  dravik::GLESSprite2D* sprite = SelfSprite(L);
  sprite->SetMultiSampling(script::ReadBool(L, 2));
  return 0;
}

template <dravik::AnnouncedFixed dravik::GLESSprite2D::*Property>
int GetAnnounced(lua_State* L) {
  PushFixed(L, (SelfSprite(L)->*Property).GetAnnounced());
  return 1;
}
template <dravik::AnnouncedFixed dravik::GLESSprite2D::*Property>
int SetAnnounced(lua_State* L) {
  dravik::GLESSprite2D* sprite = SelfSprite(L);
  const std::int32_t value = ReadFixed(L, 2);
  (sprite->*Property).Write(value);
  (sprite->*Property).NotifyChanged(value);
  return 0;
}

using dravik::GLESSprite2D;
SwigMethod g_SpriteMethods[] = {
    {u"GetName", AssetGetName},
    {u"GetVisible", AssetGetVisible},
    {u"SetVisible", AssetSetVisible},
    {u"GetWidth", SpriteGetWidth},
    {u"SetWidth", SpriteSetWidth},
    {u"GetHeight", SpriteGetHeight},
    {u"SetHeight", SpriteSetHeight},
    {u"GetAlpha", SpriteGetAlpha},
    {u"SetAlpha", SpriteSetAlpha},
    {u"GetMultiSampling", SpriteGetMultiSampling},
    {u"SetMultiSampling", SpriteSetMultiSampling},
    {u"GetMultiSamplingWeight", GetAnnounced<&GLESSprite2D::MultiSamplingWeight>},
    {u"SetMultiSamplingWeight", SetAnnounced<&GLESSprite2D::MultiSamplingWeight>},
    {u"GetMultiSamplingOffsetX", GetAnnounced<&GLESSprite2D::MultiSamplingOffsetX>},
    {u"SetMultiSamplingOffsetX", SetAnnounced<&GLESSprite2D::MultiSamplingOffsetX>},
    {u"GetMultiSamplingOffsetY", GetAnnounced<&GLESSprite2D::MultiSamplingOffsetY>},
    {u"SetMultiSamplingOffsetY", SetAnnounced<&GLESSprite2D::MultiSamplingOffsetY>},
    {nullptr, nullptr}};

// --- Records -----------------------------------------------------------------

SwigAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
const SwigChar* g_NoBaseNames[] = {nullptr};
const SwigChar* g_AssetBase[] = {u"dravik::Asset *", nullptr};
const SwigChar* g_NodeBase[] = {u"dravik::Node *", nullptr};
SwigClass* g_AssetBases[] = {nullptr};
SwigClass* g_NodeBases[] = {nullptr, nullptr};
SwigClass* g_ComponentBases[] = {nullptr, nullptr};
SwigClass* g_MovieClipBases[] = {nullptr, nullptr};
SwigClass* g_ListItemBases[] = {nullptr, nullptr};
SwigClass* g_SpriteBases[] = {nullptr};
SwigTypeInfo* g_AssetHolder = nullptr;
SwigTypeInfo* g_NodeHolder = nullptr;
SwigTypeInfo* g_ComponentHolder = nullptr;
SwigTypeInfo* g_MovieClipHolder = nullptr;
SwigTypeInfo* g_ListItemHolder = nullptr;
SwigTypeInfo* g_SpriteHolder = nullptr;

}  // namespace

// An asset is only ever had from a node; scripts make none of their own.
SwigClass g_HostAssetClass = {u"Asset",        &g_HostTypes[kHostAsset], nullptr,        nullptr,      g_AssetMethods,
                              g_NoAttributes, g_AssetBases,              g_NoBaseNames, &g_AssetHolder};
SwigClass g_HostNodeClass = {u"Node",         &g_HostTypes[kHostNode], NodeNew,     DeleteHostObject<dravik::Node>, g_NodeMethods,
                             g_NoAttributes, g_NodeBases,             g_AssetBase, &g_NodeHolder};
SwigClass g_HostComponentClass = {u"Component",
                                  &g_HostTypes[kHostComponent],
                                  ComponentNew,
                                  DeleteHostObject<dravik::Component>,
                                  g_ComponentMethods,
                                  g_NoAttributes,
                                  g_ComponentBases,
                                  g_NodeBase,
                                  &g_ComponentHolder};
// A clip belongs to its component; scripts make none of their own.
SwigClass g_HostMovieClipClass = {u"MovieClip",     &g_HostTypes[kHostMovieClip], nullptr,    nullptr,
                                  g_MovieClipMethods, g_NoAttributes,               g_MovieClipBases, g_NodeBase,
                                  &g_MovieClipHolder};
SwigClass g_HostListItemClass = {u"ListItem",     &g_HostTypes[kHostListItem], ListItemNew,     DeleteHostObject<dravik::ListItem>,
                                 g_ListItemMethods, g_NoAttributes,              g_ListItemBases, g_NodeBase,
                                 &g_ListItemHolder};
SwigClass g_HostGLESSprite2DClass = {u"GLESSprite2D",
                                     &g_HostTypes[kHostGLESSprite2D],
                                     SpriteNew,
                                     DeleteHostObject<dravik::GLESSprite2D>,
                                     g_SpriteMethods,
                                     g_NoAttributes,
                                     g_SpriteBases,
                                     g_NoBaseNames,
                                     &g_SpriteHolder};
