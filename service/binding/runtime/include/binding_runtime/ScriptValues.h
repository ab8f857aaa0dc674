// Values at the binding's edge, as every wrapper reads and pushes them. Lua numbers
// stand for the host's 16.16 fixed-point script numbers: an integer argument is the
// number made 16.16 (times 65536, rounded toward minus infinity, kept modulo 2^32;
// NaN reads 0) and shifted right by 16; an integer result n reaches the script as the
// 16.16 value n << 16 in 32 bits. Strings are UTF-8 in Lua and UTF-16 here.
//
// Argument counts are not checked: a missing number reads 0, a missing string the
// empty text, a missing boolean false; a missing object fails its conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "binding_runtime/SwigDependents.h"
#include "binding_runtime/SwigRuntime.h"
#include "binding_runtime/SwigText.h"

namespace script {

// The 32-bit 16.16 value of a Lua number.
std::int32_t ToFixed(lua_Number number);
// The Lua number of a 16.16 value.
inline lua_Number FromFixed(std::int32_t fixed) { return fixed / 65536.0; }

// The integer argument at `index` (the script engine's conversion for non-numbers).
std::int32_t ReadInt(lua_State* L, int index);
inline std::uint32_t ReadUnsigned(lua_State* L, int index) { return static_cast<std::uint32_t>(ReadInt(L, index)); }
// The truth value at `index`: nil, false and a missing argument are false.
inline bool ReadBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
// The text at `index` as UTF-16: a string, or a number in the engine's spelling;
// anything else reads as the empty text. The text lives in a userdata pushed on
// the stack, valid until the wrapper returns.
SwigWideText ReadString(lua_State* L, int index);

// The object argument at `index` converted to `type`; nil gives null. A value that
// does not convert raises "Invalid argument %d" with `index`.
void* ReadObject(lua_State* L, int index, SwigTypeInfo* type);
template <class T>
T* ReadObject(lua_State* L, int index, SwigTypeInfo* type) {
  return static_cast<T*>(ReadObject(L, index, type));
}
// The object a method is called on (argument 1); nil, a missing argument or an object
// that does not convert raises "Invalid argument 1".
void* ReadSelf(lua_State* L, SwigTypeInfo* type);
template <class T>
T* ReadSelf(lua_State* L, SwigTypeInfo* type) {
  return static_cast<T*>(ReadSelf(L, type));
}

// Results.
void PushInt(lua_State* L, std::int32_t value);
inline void PushUnsigned(lua_State* L, std::uint32_t value) { PushInt(L, static_cast<std::int32_t>(value)); }
inline void PushBool(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
// A float result through FloatToFixed.
void PushFloat(lua_State* L, float value);
// A string result of `length` UTF-16 units.
void PushString(lua_State* L, const SwigChar* text, std::size_t length);
void PushString(lua_State* L, const SwigChar* text);
// An object result; null pushes nil. `own`: the script state destroys it when collected.
inline void PushObject(lua_State* L, void* object, SwigTypeInfo* type, bool own) {
  SwigNewPointerObj(L, object, type, own ? 1 : 0);
}
// An object result that lives inside the object at `ownerIndex` (one of its members,
// or what it took over): not owned by the script, and dead once that owner is
// destroyed. Null pushes nil.
inline void PushDependent(lua_State* L, int ownerIndex, void* object, SwigTypeInfo* type) {
  SwigNewDependentObj(L, ownerIndex, object, type);
}

}  // namespace script
