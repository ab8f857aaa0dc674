/*
 * Moves numbers and scene objects between Lua and the engine, with every number read here going
 * through 16.16 form. Objects are pushed as dependents of an owner, so scripts hold them without
 * owning them. A handover to a new owner clears the script's ownership before the dependency is
 * recorded.
 */
#include "EngineValues.h"

#include "HostTypes.h"
#include "host/dravik/Component.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/IListItem.h"
#include "binding_runtime/ScriptValues.h"

namespace engine_script {

// The detour limits precision and range: 0.1 becomes 6553 and reads as about 0.09999, while 40000
// wraps to -25536.
float ReadFloat(lua_State* L, int index) { return static_cast<float>(script::ToFixed(lua_tonumber(L, index))) / 65536.0f; }

dravik::Vector3F ReadVector(lua_State* L, int index) {
  return {ReadFloat(L, index), ReadFloat(L, index + 1), ReadFloat(L, index + 2)};
}

int PushVector(lua_State* L, const dravik::Vector3F& vector) {
  script::PushFloat(L, vector.x);
  script::PushFloat(L, vector.y);
  script::PushFloat(L, vector.z);
  return 3;
}

std::int32_t ReadFixed(lua_State* L, int index) { return script::ToFixed(lua_tonumber(L, index)); }

void PushFixed(lua_State* L, std::int32_t fixed) { lua_pushnumber(L, script::FromFixed(fixed)); }

void PushAsset(lua_State* L, int ownerIndex, dravik::Asset* asset) {
  if (!asset) {
    lua_pushnil(L);
    return;
  }
  // The pointer travels on as void*, so each branch passes the cast result whose static type
  // matches the record pushed with it.
  if (auto* sprite = dynamic_cast<dravik::GLESSprite2D*>(asset)) {
    script::PushDependent(L, ownerIndex, sprite, HostType(kHostGLESSprite2D));
    return;
  }
  dravik::Node* node = asset->AsNode();
  if (!node) {
    script::PushDependent(L, ownerIndex, asset, HostType(kHostAsset));
  } else if (auto* item = dynamic_cast<dravik::ListItem*>(node)) {
    script::PushDependent(L, ownerIndex, item, HostType(kHostListItem));
  } else if (auto* component = dynamic_cast<dravik::Component*>(node)) {
    script::PushDependent(L, ownerIndex, component, HostType(kHostComponent));
  } else if (auto* clip = dynamic_cast<dravik::MovieClip*>(node)) {
    script::PushDependent(L, ownerIndex, clip, HostType(kHostMovieClip));
  } else {
    script::PushDependent(L, ownerIndex, node, HostType(kHostNode));
  }
}

void Disown(lua_State* L, int index) {
  if (auto* object = static_cast<SwigUserdata*>(lua_touserdata(L, index))) object->own = 0;
}

// Both stack indices are used before the result is pushed, so relative ones still fit. A refused
// object stays the script's to destroy.
int PushTaken(lua_State* L, int ownerIndex, int index, bool taken) {
  if (taken) {
    Disown(L, index);
    SwigRecordDependent(L, ownerIndex, index);
  }
  script::PushBool(L, taken);
  return 1;
}

}  // namespace engine_script
