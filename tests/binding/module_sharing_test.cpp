// A second binding module in the same Lua state, standing for a host module: it binds
// "_p_dravik__Image" with a class record of its own and a small class hierarchy. The
// type merge and propagation run once per process, so each case runs in a fresh
// child process in which nothing was opened before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "binding/script_state.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"
#include "support/child_process.h"

namespace {

// Declared ahead because the records form a cycle: a type record points to its class, and the
// class points back to a slot of g_Types.
extern SwigClass g_ImageClass;
extern SwigClass g_BaseClass;
extern SwigClass g_DerivedClass;

SwigTypeInfo g_ImageType = {u"_p_dravik__Image", u"dravik::Image *", nullptr, nullptr, &g_ImageClass, 0};
SwigTypeInfo g_BaseType = {u"_p_test__Base", u"test::Base *", nullptr, nullptr, &g_BaseClass, 0};
SwigTypeInfo g_DerivedType = {u"_p_test__Derived", u"test::Derived *", nullptr, nullptr, &g_DerivedClass, 0};
SwigTypeInfo* g_Initial[] = {&g_ImageType, &g_BaseType, &g_DerivedType};
// Empty until the merge fills it with the records in use. For a type that another module also
// binds, that may be the other module's record, so the tests compare against these slots and not
// against g_ImageType and its neighbours. The fourth slot stays null as the end.
SwigTypeInfo* g_Types[4] = {};
SwigCastInfo g_ImageCasts[] = {{&g_ImageType, nullptr, nullptr, nullptr}, {}};
// Base accepts Derived with no converter, so a converted pointer keeps its address. An empty entry
// ends each list.
SwigCastInfo g_BaseCasts[] = {{&g_BaseType, nullptr, nullptr, nullptr}, {&g_DerivedType, nullptr, nullptr, nullptr}, {}};
SwigCastInfo g_DerivedCasts[] = {{&g_DerivedType, nullptr, nullptr, nullptr}, {}};
SwigCastInfo* g_Casts[] = {g_ImageCasts, g_BaseCasts, g_DerivedCasts};
SwigModuleInfo g_Module = {g_Types, 3, nullptr, g_Initial, g_Casts, nullptr};
// These flags live as long as the process, not the Lua state, so a second state in the same
// process would not start afresh.
bool g_Merged = false, g_Propagated = false;

int Tag(lua_State* L) {
  // The value 7 marks this module's class: a script that reads it from an image knows which class
  // the object got.
  script::PushInt(L, 7);
  return 1;
}
int BaseName(lua_State* L) {
  lua_pushstring(L, "base");
  return 1;
}
int DerivedName(lua_State* L) {
  lua_pushstring(L, "derived");
  return 1;
}
int Count(lua_State* L) {
  script::PushInt(L, 3);
  return 1;
}
// Changed by SetAnswer and kept for the rest of the process; a fresh child starts at 42 again.
int g_Answer = 42;
int Answer(lua_State* L) {
  script::PushInt(L, g_Answer);
  return 1;
}
int SetAnswer(lua_State* L) {
  // The object itself is argument 1, so the assigned value is argument 2.
  g_Answer = script::ReadInt(L, 2);
  return 0;
}

SwigMethod g_ImageMethods[] = {{u"Tag", Tag}, {}};
SwigAttribute g_NoAttributes[] = {{}};
// Name is replaced in the derived class while BaseOnly is not, so one object can show both
// overriding and inheritance.
SwigMethod g_BaseMethods[] = {{u"Name", BaseName}, {u"BaseOnly", BaseName}, {}};
SwigAttribute g_BaseAttributes[] = {{u"Answer", Answer, SetAnswer}, {}};
SwigMethod g_DerivedMethods[] = {{u"Name", DerivedName}, {u"__len", Count}, {}};
SwigAttribute g_DerivedAttributes[] = {{u"Count", Count, SwigImmutableSetter}, {}};
SwigClass* g_NoBases[] = {nullptr};
const SwigChar* g_NoBaseNames[] = {nullptr};
// The base is given by name only: the first slot starts null, and the text below must equal the
// readable name in g_BaseType for the base to be found. The second null ends the list.
SwigClass* g_DerivedBases[] = {nullptr, nullptr};
const SwigChar* g_DerivedBaseNames[] = {u"test::Base *", nullptr};
SwigTypeInfo* g_Holders[3] = {};

// Takes the address of the slot, not its value, because the slot is still null when this record is
// initialised.
SwigClass g_ImageClass = {u"TestImage", &g_Types[0], nullptr, nullptr, g_ImageMethods, g_NoAttributes,
                          g_NoBases, g_NoBaseNames, &g_Holders[0]};
SwigClass g_BaseClass = {u"TestBase", &g_Types[1], nullptr, nullptr, g_BaseMethods, g_BaseAttributes,
                         g_NoBases, g_NoBaseNames, &g_Holders[1]};
SwigClass g_DerivedClass = {u"TestDerived", &g_Types[2], nullptr, nullptr, g_DerivedMethods, g_DerivedAttributes,
                            g_DerivedBases, g_DerivedBaseNames, &g_Holders[2]};

int OpenTestModule(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  // Must come before the install, since the class records reach their types through the slots
  // filled here. Both calls run with the globals table on top of the stack, and the pop afterwards
  // restores the stack.
  SwigInitializeModule(L, &g_Module, &g_Merged);
  SwigInstallModule(L, &g_Module, &g_Propagated, nullptr, nullptr);
  lua_pop(L, 1);
  return 0;
}

// Runs `body` in a child; the child's result is 0 when every script passed.
int InChild(int (*body)()) { return ChildExitStatus(RunInChild(body)); }

int Check(ScriptState& state, const char* code) {
  const std::string error = state.Run(code);
  if (error.empty()) return 0;
  // Only an exit status comes back from the child, so the script's message goes to stderr.
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

// Stands in for an image: only its address is used, and Tag never looks at its object. It is
// pushed as not owned, so the script does not try to delete it.
int g_Image = 0;

// Results tell the failures apart: 1 is a failed script, 2 a module that did not open, 3 a type
// record that is not shared.
int ServiceImageHasTheHostMetatable(bool hostFirst) {
  ScriptState state;
  if (hostFirst && !state.Call(OpenTestModule).empty()) return 2;
  if (!state.Call(OpenScriptModule).empty()) return 2;
  if (!hostFirst && !state.Call(OpenTestModule).empty()) return 2;
  script::PushObject(state.L, &g_Image, VistorelType(kTypeImage), false);
  lua_setglobal(state.L, "image");
  // Pointer equality shows that both modules ended up with one record for the image type,
  // whichever opened first.
  if (VistorelType(kTypeImage) != g_Types[0]) return 3;
  return Check(state, "assert(image:Tag() == 7)\nassert(swig_type(image) == 'dravik::Image *')");
}

TEST(ModuleSharingTest, AServiceImageGetsTheHostModulesClassWhenTheHostOpensFirst) {
  // InChild takes a plain function pointer, so the lambda cannot capture and the order is written
  // out as a literal.
  EXPECT_EQ(InChild([] { return ServiceImageHasTheHostMetatable(true); }), 0);
}

TEST(ModuleSharingTest, AServiceImageGetsTheHostModulesClassWhenTheHostOpensSecond) {
  EXPECT_EQ(InChild([] { return ServiceImageHasTheHostMetatable(false); }), 0);
}

TEST(ModuleSharingTest, WithoutAHostModuleAServiceImageHasNoMetatable) {
  EXPECT_EQ(InChild([] {
              ScriptState state;
              if (!state.Call(OpenScriptModule).empty()) return 2;
              script::PushObject(state.L, &g_Image, VistorelType(kTypeImage), false);
              lua_setglobal(state.L, "image");
              // A userdata without a metatable cannot be indexed at all, so reading Tag raises an
              // error instead of giving nil.
              return Check(state, "assert(getmetatable(image) == nil)\nassert(not pcall(function() return image.Tag end))");
            }),
            0);
}

int g_Derived = 0;

// Opens the service first, then the test module, and runs `code` with an unowned Derived object as
// the global `d`. Returns 2 when a module does not open, else what Check gives.
int WithDerived(const char* code) {
  ScriptState state;
  if (!state.Call(OpenScriptModule).empty() || !state.Call(OpenTestModule).empty()) return 2;
  SwigNewPointerObj(state.L, &g_Derived, g_Types[2], 0);
  lua_setglobal(state.L, "d");
  return Check(state, code);
}

TEST(ModuleSharingTest, ADerivedClassReachesBaseMethodsAndReplacesThoseOfItsOwnName) {
  EXPECT_EQ(InChild([] {
              // Answer is declared on the base only, so both the read and the assignment go
              // through the inherited accessors. The length operator reaches Count through the
              // `__len` method.
              return WithDerived("assert(d:BaseOnly() == 'base')\nassert(d:Name() == 'derived')\n"
                                 "assert(d.Answer == 42)\nd.Answer = 5\nassert(d.Answer == 5)\n"
                                 "assert(#d == 3)");
            }),
            0);
}

TEST(ModuleSharingTest, ReadOnlyAttributesRefuseAssignmentByName) {
  EXPECT_EQ(InChild([] {
              // Assigning by name and calling the stored setter directly fail with different
              // messages, so both paths are checked; rawget fetches the `.set` table without going
              // through the metatable's own lookup. For an unknown name, assignment raises a nil
              // error value, while reading just gives nil.
              return WithDerived("assert(d.Count == 3)\n"
                                 "local ok, e = pcall(function() d.Count = 1 end)\n"
                                 "assert(not ok and e == 'Attempt to set immutable variable: Count', e)\n"
                                 "local setter = rawget(getmetatable(d), '.set').Count\n"
                                 "ok, e = pcall(setter, d, 1)\n"
                                 "assert(not ok and e == 'This variable is immutable', e)\n"
                                 "ok, e = pcall(function() d.Missing = 1 end)\n"
                                 "assert(not ok and e == nil)\nassert(d.Missing == nil)");
            }),
            0);
}

TEST(ModuleSharingTest, ABaseTypeAcceptsTheDerivedTypeAndTheTypeQueryFindsReadableNames) {
  EXPECT_EQ(InChild([] {
              ScriptState state;
              if (!state.Call(OpenScriptModule).empty() || !state.Call(OpenTestModule).empty()) return 2;
              SwigModuleInfo* head = SwigGetModule(state.L);
              // Readable names match despite a missing space before the star, but the trailing
              // space tried below finds nothing. The lookups start from the state's module and
              // reach types of both modules, by readable or by mangled name.
              if (SwigTypeQuery(head, head, u"test::Base*") != g_Types[1]) return 3;
              if (SwigTypeQuery(head, head, u"dravik::PathLayout *") != VistorelType(kTypePathLayout)) return 4;
              if (SwigTypeQuery(head, head, u"_p_test__Derived") != g_Types[2]) return 5;
              if (SwigTypeQuery(head, head, u"test::Base * ") != nullptr) return 6;
              SwigNewPointerObj(state.L, &g_Derived, g_Types[2], 0);
              void* out = nullptr;
              // Succeeds through the Derived entry in g_BaseCasts; having no converter, it must
              // hand back the very same address.
              if (SwigConvertPtr(state.L, -1, &out, g_Types[1]) != 0 || out != &g_Derived) return 7;
              return 0;
            }),
            0);
}

}  // namespace
