// The module function ZAVVistorel_PhotoItemMultiSampling (node): a node, or a list
// item taken as its node; nil does nothing.
#include "host/dravik/Node.h"
#include "service/Vistorel.h"
#include "service/binding/ModuleFunctions.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

int Script_ZAVVistorel_PhotoItemMultiSampling(lua_State* L) {
  auto* node = script::ReadObject<dravik::Node>(L, 1, VistorelType(kTypeNode));
  if (node) ZAVVistorel::PhotoItemMultiSampling(node);
  return 0;
}
