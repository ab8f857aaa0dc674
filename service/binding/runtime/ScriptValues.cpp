#include "binding_runtime/ScriptValues.h"

#include <cmath>

namespace script {

std::int32_t ToFixed(lua_Number number) {
  const double scaled = std::floor(static_cast<double>(number) * 65536.0);
  // NaN, and infinities, which have no value modulo 2^32.
  if (!std::isfinite(scaled)) return 0;
  constexpr double kModulus = 4294967296.0;
  double wrapped = std::fmod(scaled, kModulus);
  if (wrapped < 0) wrapped += kModulus;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

std::int32_t ReadInt(lua_State* L, int index) { return ToFixed(lua_tonumber(L, index)) >> 16; }

SwigWideText ReadString(lua_State* L, int index) {
  const int kind = lua_type(L, index);
  if (kind != LUA_TSTRING && kind != LUA_TNUMBER) return SwigPushUtf16(L, "", 0);
  // A copy, so that a number argument keeps its type.
  lua_pushvalue(L, index);
  std::size_t size = 0;
  const char* bytes = lua_tolstring(L, -1, &size);
  const SwigWideText text = SwigPushUtf16(L, bytes, size);
  lua_remove(L, -2);
  return text;
}

void* ReadObject(lua_State* L, int index, SwigTypeInfo* type) {
  void* object = nullptr;
  if (SwigConvertPtr(L, index, &object, type) != 0) SwigRaiseInvalidArgument(L, index);
  return object;
}

void* ReadSelf(lua_State* L, SwigTypeInfo* type) {
  void* object = nullptr;
  if (lua_type(L, 1) == LUA_TNIL || SwigConvertPtr(L, 1, &object, type) != 0) SwigRaiseInvalidArgument(L, 1);
  return object;
}

void PushInt(lua_State* L, std::int32_t value) {
  lua_pushnumber(L, FromFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16)));
}

void PushFloat(lua_State* L, float value) { lua_pushnumber(L, FromFixed(FloatToFixed(value))); }

void PushString(lua_State* L, const SwigChar* text, std::size_t length) { SwigPushWide(L, text, length); }

void PushString(lua_State* L, const SwigChar* text) { SwigPushWide(L, text); }

}  // namespace script
