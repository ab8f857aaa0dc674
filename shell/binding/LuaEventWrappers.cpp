// Script methods of "fennick::detail::ILuaEvent *": the script's values become
// handles, and the event's operations are called by their slots.
//   event:Connect(function [, self])     event:Disconnect(function [, self])
//   event:GetConnectionCount()           event:IsCalling()
#include "HostTypes.h"
#include "host/fennick/ILuaEvent.h"
#include "binding_runtime/ScriptValues.h"

namespace {

using fennick::LuaObject;
using fennick::detail::ILuaEvent;

ILuaEvent* Self(lua_State* L) { return script::ReadSelf<ILuaEvent>(L, HostType(kHostILuaEvent)); }

// A self value is given when the third argument is neither missing nor nil.
bool HasSelf(lua_State* L) { return !lua_isnoneornil(L, 3); }

int Connect(lua_State* L) {
  ILuaEvent* event = Self(L);
  if (HasSelf(L))
    event->Connect(LuaObject(L, 2), LuaObject(L, 3));
  else
    event->Connect(LuaObject(L, 2));
  return 0;
}

int Disconnect(lua_State* L) {
  ILuaEvent* event = Self(L);
  if (HasSelf(L))
    event->Disconnect(LuaObject(L, 2), LuaObject(L, 3));
  else
    event->Disconnect(LuaObject(L, 2));
  return 0;
}

int GetConnectionCount(lua_State* L) {
  script::PushUnsigned(L, Self(L)->GetConnectionCount());
  return 1;
}

int IsCalling(lua_State* L) {
  script::PushBool(L, Self(L)->IsCalling());
  return 1;
}

SwigMethod g_Methods[] = {
    {u"Connect", Connect},
    {u"Disconnect", Disconnect},
    {u"GetConnectionCount", GetConnectionCount},
    {u"IsCalling", IsCalling},
    {nullptr, nullptr},
};
SwigAttribute g_Attributes[] = {{nullptr, nullptr, nullptr}};
SwigClass* g_Bases[] = {nullptr};
const SwigChar* g_BaseNames[] = {nullptr};
SwigTypeInfo* g_TypeHolder = nullptr;

}  // namespace

// Events belong to their owners: scripts never destroy one.
SwigClass g_HostLuaEventClass = {u"ILuaEvent", &g_HostTypes[kHostILuaEvent], nullptr, nullptr,     g_Methods,
                                 g_Attributes, g_Bases, g_BaseNames, &g_TypeHolder};
