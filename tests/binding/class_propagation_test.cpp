// A class record passed on along casts without a converter at a module's first open.
// A second module binds a class, Widget, whose type accepts the service's class-less
// "_p_dravik__ISequentialListLayout" with no converter; that type in turn accepts a
// Gadget, and Widget accepts a Framed through a converter. Objects of the two former
// types get Widget's class, whichever module opens first; the converted one none. The
// merge and the propagation run once per process, so each case runs in a fresh child.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "binding/script_state.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"
#include "support/child_process.h"

namespace {

extern SwigClass g_WidgetClass;

void* Identity(void* pointer) { return pointer; }

SwigTypeInfo g_SequentialType = {u"_p_dravik__ISequentialListLayout", nullptr, nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_FramedType = {u"_p_test__Framed", u"test::Framed *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_GadgetType = {u"_p_test__Gadget", u"test::Gadget *", nullptr, nullptr, nullptr, 0};
SwigTypeInfo g_WidgetType = {u"_p_test__Widget", u"test::Widget *", nullptr, nullptr, &g_WidgetClass, 0};
SwigTypeInfo* g_Initial[] = {&g_SequentialType, &g_FramedType, &g_GadgetType, &g_WidgetType};
SwigTypeInfo* g_Types[5] = {};
SwigCastInfo g_SequentialCasts[] = {{&g_SequentialType, nullptr, nullptr, nullptr},
                                    {&g_GadgetType, nullptr, nullptr, nullptr},
                                    {}};
SwigCastInfo g_FramedCasts[] = {{&g_FramedType, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_GadgetCasts[] = {{&g_GadgetType, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_WidgetCasts[] = {{&g_WidgetType, nullptr, nullptr, nullptr},
                                {&g_SequentialType, nullptr, nullptr, nullptr},
                                {&g_FramedType, Identity, nullptr, nullptr},
                                {}};
SwigCastInfo* g_Casts[] = {g_SequentialCasts, g_FramedCasts, g_GadgetCasts, g_WidgetCasts};
SwigModuleInfo g_Module = {g_Types, 4, nullptr, g_Initial, g_Casts, nullptr};
bool g_Merged = false, g_Propagated = false;

int Kind(lua_State* L) {
  lua_pushstring(L, "widget");
  return 1;
}

SwigMethod g_WidgetMethods[] = {{u"Kind", Kind}, {}};
SwigAttribute g_NoAttributes[] = {{}};
SwigClass* g_NoBases[] = {nullptr};
const SwigChar* g_NoBaseNames[] = {nullptr};
SwigTypeInfo* g_WidgetHolder = nullptr;
SwigClass g_WidgetClass = {u"TestWidget", &g_Types[3], nullptr, nullptr, g_WidgetMethods, g_NoAttributes,
                           g_NoBases, g_NoBaseNames, &g_WidgetHolder};

int OpenWidgetModule(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  SwigInitializeModule(L, &g_Module, &g_Merged);
  SwigInstallModule(L, &g_Module, &g_Propagated, nullptr, nullptr);
  lua_pop(L, 1);
  return 0;
}

int g_Object = 0;

int ObjectsOfAcceptedTypesGetTheWidgetClass(bool widgetFirst) {
  ScriptState state;
  if (widgetFirst && !state.Call(OpenWidgetModule).empty()) return 2;
  if (!state.Call(OpenScriptModule).empty()) return 2;
  if (!widgetFirst && !state.Call(OpenWidgetModule).empty()) return 2;
  if (VistorelType(kTypeISequentialListLayout) != g_Types[0]) return 3;
  script::PushObject(state.L, &g_Object, VistorelType(kTypeISequentialListLayout), false);
  lua_setglobal(state.L, "sequential");
  script::PushObject(state.L, &g_Object, g_Types[2], false);
  lua_setglobal(state.L, "gadget");
  script::PushObject(state.L, &g_Object, g_Types[1], false);
  lua_setglobal(state.L, "framed");
  const std::string error = state.Run(
      "assert(sequential:Kind() == 'widget')\n"
      "assert(gadget:Kind() == 'widget')\n"
      "assert(getmetatable(framed) == nil)");
  if (error.empty()) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

TEST(ClassPropagationTest, TypesAcceptedWithoutAConverterGetTheClassWhenTheServiceOpensFirst) {
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ObjectsOfAcceptedTypesGetTheWidgetClass(false); })), 0);
}

TEST(ClassPropagationTest, TypesAcceptedWithoutAConverterGetTheClassWhenTheServiceOpensSecond) {
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ObjectsOfAcceptedTypesGetTheWidgetClass(true); })), 0);
}

}  // namespace
