// out_param<bool>: the script methods get and set and the attribute value.
#include "host/fennick/out_param.h"
#include "service/binding/OutParamBoolWrappers.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

namespace {

out_param<bool>* Self(lua_State* L) { return script::ReadSelf<out_param<bool>>(L, VistorelType(kTypeOutParamBool)); }

int Get(lua_State* L) {
  const out_param<bool>* param = Self(L);
  // Read as a byte, so that any nonzero value counts as true; a null pointer reads as false.
  const auto* byte = reinterpret_cast<const unsigned char*>(param->value);
  script::PushBool(L, byte && *byte != 0);
  return 1;
}

int Set(lua_State* L) {
  out_param<bool>* param = Self(L);
  // Writes exactly 1 or 0. With a null pointer the new value is dropped silently and the argument
  // is not even read.
  if (param->value) *reinterpret_cast<unsigned char*>(param->value) = script::ReadBool(L, 2) ? 1 : 0;
  return 0;
}

}  // namespace

SwigMethod g_OutParamBoolMethods[] = {
    {u"get", Get},
    {u"set", Set},
    {nullptr, nullptr},
};

// The attribute uses the same two functions as the methods, so both ways share the null handling.
SwigAttribute g_OutParamBoolAttributes[] = {
    {u"value", Get, Set},
    {nullptr, nullptr, nullptr},
};

void Script_delete_out_param_bool(void* object) { delete static_cast<out_param<bool>*>(object); }
