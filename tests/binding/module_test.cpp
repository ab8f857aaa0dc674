// The service's module opened in real Lua states: its globals, constants, the
// out_param_bool class, the utility functions, conversions and casts.
#include <gtest/gtest.h>

#include <cstring>

#include "binding/script_state.h"
#include "foundation/CountedAllocation.h"
#include "host/call_environment.h"
#include "host/fennick/out_param.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

namespace {

// Walks the type's linked cast list to its null end. The tests compare the result before and after
// an opening, because a second merge of the same types would show up as extra entries.
int CastCount(SwigTypeInfo* type) {
  int count = 0;
  for (SwigCastInfo* cast = type->casts; cast; cast = cast->next) ++count;
  return count;
}

// Gives each test a fresh Lua state in which the module is already open. A failed opening is a
// fatal failure in SetUp, so the test body does not run on a half-opened state. The type records
// reached through VistorelType take no state argument, so they outlast a single test.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(state_.Call(OpenScriptModule), ""); }

  // Sets the global `name` to an object of the module's type `index`.
  void SetObject(const char* name, void* pointer, VistorelTypeIndex index, bool own = false) {
    // With `own` false the userdata merely refers to the object, so a test may pass the address of
    // a local. Pass true only for an object made with new, since collecting the userdata then
    // deletes it.
    script::PushObject(state_.L, pointer, VistorelType(index), own);
    lua_setglobal(state_.L, name);
  }

  // Closed in the fixture's destructor, after the locals of the test body are gone. Any userdata
  // still referring to such a local must therefore not own it.
  ScriptState state_;
};

TEST_F(ModuleTest, OpeningInstallsTheUtilityFunctionsAndConstantsAndNoModuleTable) {
  EXPECT_EQ(state_.Run("assert(type(swig_type) == 'function')\n"
                       "assert(type(swig_equals) == 'function')\n"
                       "assert(type(swig_disown) == 'function')\n"
                       "assert(out_param_bool == nil)\n"
                       "assert(vistorel_svc == nil)\n"
                       "assert(PARVEL_PLATFORM_NONE == 0)\n"
                       "assert(PARVEL_PLATFORM_YARRO == 1)\n"
                       "assert(PARVEL_PLATFORM_TOHMA == 2)\n"
                       "assert(PARVEL_PLATFORM_VIMRO_S2 == 3)\n"
                       "assert(PARVEL_PLATFORM_SELUND_S2 == 4)\n"
                       "assert(PARVEL_PLATFORM_KERAV == 5)"),
            "");
}

TEST_F(ModuleTest, OpeningTwiceKeepsTheGlobalsAndAddsNoCasts) {
  // SetUp has opened the module once by now, so this count already includes the first merge.
  const int casts = CastCount(VistorelType(kTypeILayout));
  // Spoils one function and one constant, so that the second opening has to write both again for
  // the next script to pass.
  ASSERT_EQ(state_.Run("swig_type = nil\nPARVEL_PLATFORM_KERAV = 99"), "");
  ASSERT_EQ(state_.Call(OpenScriptModule), "");
  EXPECT_EQ(state_.Run("assert(swig_type(1) == 'number')\nassert(PARVEL_PLATFORM_KERAV == 5)"), "");
  EXPECT_EQ(CastCount(VistorelType(kTypeILayout)), casts);
  // A second state links the module into its own list without merging again.
  ScriptState second;
  ASSERT_EQ(second.Call(OpenScriptModule), "");
  EXPECT_EQ(CastCount(VistorelType(kTypeILayout)), casts);
  // The fixed number also catches duplicates that were there before the first count, which
  // comparing two counts would miss.
  EXPECT_EQ(casts, 6);
}

TEST_F(ModuleTest, OutParamBoolReadsAndWritesTheCallersByte) {
  bool flag = false;
  out_param<bool> param{&flag};
  SetObject("p", &param, kTypeOutParamBool);
  // The argument is taken by Lua truth, not by type, so a string sets the flag. The write goes
  // through the pointer in `param` and shows in the local `flag`.
  ASSERT_EQ(state_.Run("p:set('text')"), "");
  EXPECT_TRUE(flag);
  EXPECT_EQ(state_.Run("assert(p:get() == true)\nassert(p.value == true)"), "");
  ASSERT_EQ(state_.Run("p:set(nil)"), "");
  EXPECT_FALSE(flag);
  EXPECT_EQ(state_.Run("assert(p:get() == false)"), "");
  ASSERT_EQ(state_.Run("p.value = 0"), "");  // 0 is true in Lua
  EXPECT_TRUE(flag);
  ASSERT_EQ(state_.Run("p.value = false"), "");
  EXPECT_FALSE(flag);
}

TEST_F(ModuleTest, AMethodsObjectArgumentMustConvert) {
  bool flag = false;
  out_param<bool> param{&flag};
  SetObject("p", &param, kTypeOutParamBool);
  int other = 0;
  SetObject("image", &other, kTypeImage);
  // Called with a dot and no arguments, so the object itself is what is missing as argument 1.
  EXPECT_EQ(state_.Run("p.get()"), "Invalid argument 1");
  // SwigConvertPtr accepts nil as a null pointer, yet the method must still refuse it as its
  // object.
  EXPECT_EQ(state_.Run("p.get(nil)"), "Invalid argument 1");
  EXPECT_EQ(state_.Run("p.set(5, true)"), "Invalid argument 1");
  EXPECT_EQ(state_.Run("p.set(image, true)"), "Invalid argument 1");
  EXPECT_EQ(state_.Run("p.set(io.stdout, true)"), "Invalid argument 1");
  // The refused set calls all passed true, so a write through a wrongly accepted object would have
  // turned the flag on.
  EXPECT_FALSE(flag);
}

TEST_F(ModuleTest, UnknownNamesReadNilAndCannotBeAssigned) {
  bool flag = false;
  out_param<bool> param{&flag};
  SetObject("p", &param, kTypeOutParamBool);
  EXPECT_EQ(state_.Run("assert(p.nothing == nil)"), "");
  // "nil" is how Run spells an error whose value is nil: the assignment raises an error, but
  // without a message.
  EXPECT_EQ(state_.Run("p.nothing = 1"), "nil");
  EXPECT_EQ(state_.Run("assert(p.nothing == nil)"), "");
}

TEST_F(ModuleTest, SwigTypeNamesBoundObjectsAndOtherValues) {
  bool flag = false;
  out_param<bool> param{&flag};
  SetObject("p", &param, kTypeOutParamBool);
  int item = 0;
  SetObject("item", &item, kTypeIListItem);
  EXPECT_EQ(state_.Run("assert(swig_type(p) == 'out_param<bool > *')\n"
                       "assert(swig_type(5) == 'number')\n"
                       "assert(swig_type('x') == 'string')\n"
                       "assert(swig_type(nil) == 'nil')\n"
                       "assert(swig_type(item) == 'userdata (unknown type)')\n"
                       "assert(swig_type(io.stdout) == 'userdata (unknown type)')"),
            "");
}

// The host's call environment is another library's userdata in the registry, which
// the debug library hands to scripts. The utilities and the metamethods, called with
// it, neither read nor write it as an object.
TEST_F(ModuleTest, TheUtilitiesAndMetamethodsLeaveAnotherLibrarysUserdataAlone) {
  // The structure is copied before the script runs, so that the byte comparison at the end reveals
  // a write by swig_disown, __newindex or __gc.
  LuaCallEnvironment* environment = lua_getawesomedata(state_.L);
  const LuaCallEnvironment before = *environment;
  bool flag = false;
  out_param<bool> param{&flag};
  SetObject("p", &param, kTypeOutParamBool);
  // The script picks out the registry entry whose key and value are both userdata. Counting with
  // select('#', ...) tells a call that returns no value from one that returns nil. The last
  // assertion shows that p still works after the calls on the foreign userdata.
  EXPECT_EQ(state_.Run("for k, v in pairs(debug.getregistry()) do\n"
                       "  if type(k) == 'userdata' and type(v) == 'userdata' then environment = v end\n"
                       "end\n"
                       "assert(environment)\n"
                       "assert(swig_type(environment) == 'userdata (unknown type)')\n"
                       "swig_disown(environment)\n"
                       "assert(select('#', swig_equals(environment, p)) == 0)\n"
                       "local meta = getmetatable(p)\n"
                       "assert(meta.__index(environment, 'value') == nil)\n"
                       "assert(not pcall(meta.__newindex, environment, 'value', true))\n"
                       "meta.__gc(environment)\n"
                       "assert(p.value == false)"),
            "");
  EXPECT_EQ(std::memcmp(environment, &before, sizeof before), 0);
}

TEST_F(ModuleTest, SwigEqualsComparesNativePointers) {
  bool flag = false, other = false;
  out_param<bool> param{&flag};
  out_param<bool> second{&other};
  SetObject("a", &param, kTypeOutParamBool);
  SetObject("b", &param, kTypeOutParamBool);
  SetObject("c", &second, kTypeOutParamBool);
  // a and b are separate userdata around one address, so rawequal is false while swig_equals and
  // == are true. With a number as one operand swig_equals returns no value at all, rather than
  // false.
  EXPECT_EQ(state_.Run("assert(rawequal(a, b) == false)\n"
                       "assert(swig_equals(a, b) == true)\n"
                       "assert(a == b)\n"
                       "assert(swig_equals(a, c) == false)\n"
                       "assert(a ~= c)\n"
                       "assert(select('#', swig_equals(a, 5)) == 0)"),
            "");
}

TEST_F(ModuleTest, CollectingAnOwnedObjectDestroysItUnlessDisowned) {
  // Baseline of the allocation counter, taken before either object is made, so that the later
  // checks see just these two.
  const std::uint32_t before = UsedSize.load();
  SetObject("owned", new out_param<bool>{nullptr}, kTypeOutParamBool, true);
  auto* kept = new out_param<bool>{nullptr};
  SetObject("disowned", kept, kTypeOutParamBool, true);
  // Clearing the globals drops the last references, so the full collection finalizes both
  // userdata. Disowning must come first, while the script can still name the object.
  ASSERT_EQ(state_.Run("swig_disown(disowned)\nowned = nil\ndisowned = nil\ncollectgarbage()"), "");
  // Two objects were allocated and one was deleted by the collector, which leaves the size of one.
  // The disowned object is still alive, so the test has to delete it through `kept`.
  EXPECT_EQ(UsedSize.load(), before + sizeof(out_param<bool>));
  delete kept;
  EXPECT_EQ(UsedSize.load(), before);
}

TEST_F(ModuleTest, NilConvertsToNullAndAMissingValueDoesNot) {
  lua_State* L = state_.L;
  lua_settop(L, 0);
  lua_pushnil(L);
  // Starts as a non-null address, so that finding null afterwards proves the conversion wrote it.
  void* out = &out;
  EXPECT_EQ(SwigConvertPtr(L, 1, &out, VistorelType(kTypeImage)), 0);
  EXPECT_EQ(out, nullptr);
  // Index 2 lies above the top of the stack here. The push below fills the same index with a
  // number, which is refused as well.
  EXPECT_EQ(SwigConvertPtr(L, 2, &out, VistorelType(kTypeImage)), -1);
  lua_pushnumber(L, 3);
  EXPECT_EQ(SwigConvertPtr(L, 2, &out, VistorelType(kTypeImage)), -1);
}

TEST_F(ModuleTest, AnAlbumPathLayoutConvertsToEveryLayoutInterfaceAndAFacadeOnlyToItself) {
  lua_State* L = state_.L;
  lua_settop(L, 0);
  // Plain ints stand for the objects, because a conversion hands back the address and does not
  // look at what is stored there.
  int layout = 0, facade = 0;
  script::PushObject(L, &layout, VistorelType(kTypeAlbumPathLayout), false);
  script::PushObject(L, &facade, VistorelType(kTypeZAVVistorel), false);
  // Each successful conversion reorders the target's cast list in the shared type records. The
  // number of casts stays the same, so the counts in the test of a second opening do not depend on
  // which test ran first.
  for (VistorelTypeIndex target :
       {kTypeAlbumPathLayout, kTypeILayout, kTypeIListLayout, kTypePathLayout, kTypeTileLayout}) {
    void* out = nullptr;
    EXPECT_EQ(SwigConvertPtr(L, 1, &out, VistorelType(target)), 0) << target;
    EXPECT_EQ(out, &layout);
    // The matched cast moves to the front of the target's list.
    EXPECT_EQ(VistorelType(target)->casts->type, VistorelType(kTypeAlbumPathLayout));
  }
  for (VistorelTypeIndex target : {kTypeImage, kTypeZAVVistorel, kTypeNode, kTypeISequentialListLayout}) {
    void* out = nullptr;
    EXPECT_EQ(SwigConvertPtr(L, 1, &out, VistorelType(target)), -1) << target;
  }
  void* out = nullptr;
  EXPECT_EQ(SwigConvertPtr(L, 2, &out, VistorelType(kTypeZAVVistorel)), 0);
  EXPECT_EQ(out, &facade);
  for (VistorelTypeIndex target : {kTypeILayout, kTypePathLayout, kTypeAlbumPathLayout})
    EXPECT_EQ(SwigConvertPtr(L, 2, &out, VistorelType(target)), -1) << target;
}

TEST_F(ModuleTest, TypesWithoutAClassRecordGiveObjectsWithoutMetatable) {
  int image = 0;
  SetObject("image", &image, kTypeImage);
  // swig_type still finds the name without a metatable, so the type must come from the userdata
  // itself.
  EXPECT_EQ(state_.Run("assert(getmetatable(image) == nil)\nassert(swig_type(image) == 'dravik::Image *')"), "");
}

TEST_F(ModuleTest, ClassTablesAreBuiltAtTheFirstFieldAccess) {
  bool flag = false;
  out_param<bool> param{&flag};
  SetObject("p", &param, kTypeOutParamBool);
  // The order matters: '.fn' has to be looked at before p.value, since that read is what fills the
  // tables. Fetching the metatable or its '.type' does not. rawget keeps the checks themselves
  // from going through a metamethod.
  EXPECT_EQ(state_.Run("local mt = getmetatable(p)\n"
                       "assert(mt['.type'] == 'out_param_bool')\n"
                       "assert(rawget(mt, '.fn') == nil)\n"
                       "local _ = p.value\n"
                       "assert(type(rawget(mt, '.fn').get) == 'function')\n"
                       "assert(type(rawget(mt, '.get').value) == 'function')\n"
                       "assert(debug.getregistry().SWIG.out_param_bool == mt)"),
            "");
}

TEST(ModuleRegistryTest, TheModuleListIsALightUserdataUnderItsKey) {
  ScriptState state;
  ASSERT_EQ(state.Call(OpenScriptModule), "");
  lua_getfield(state.L, LUA_REGISTRYINDEX, "swig_runtime_data_type_pointer3");
  // A light userdata is a bare pointer that Lua does not collect, so closing a state leaves the
  // module record in place for other states.
  EXPECT_EQ(lua_type(state.L, -1), LUA_TLIGHTUSERDATA);
  EXPECT_EQ(lua_touserdata(state.L, -1), VistorelModuleInfo());
  EXPECT_EQ(SwigGetModule(state.L), VistorelModuleInfo());
}

}  // namespace

namespace {

TEST(ModuleOpenerTest, TheOpenerGivesBackItsLastArgumentOnly) {
  ScriptState state;
  lua_State* L = state.L;
  lua_pushcfunction(L, OpenScriptModule);
  lua_pushstring(L, "first");
  lua_pushstring(L, "vistorel_svc");
  // LUA_MULTRET keeps whatever the opener returns. ScriptState::Call asks for no results and would
  // hide them.
  ASSERT_EQ(lua_pcall(L, 2, LUA_MULTRET, 0), 0);
  // lua_pcall removes the function and both arguments, so the stack height is the number of
  // results: one for two arguments, and zero for the call without arguments below.
  ASSERT_EQ(lua_gettop(L), 1);
  EXPECT_STREQ(lua_tostring(L, 1), "vistorel_svc");
  lua_settop(L, 0);
  lua_pushcfunction(L, OpenScriptModule);
  ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
  EXPECT_EQ(lua_gettop(L), 0);
  // The opener was called directly, not through require, and does not enter itself in
  // package.loaded.
  EXPECT_EQ(state.Run("assert(require == nil or package.loaded.vistorel_svc == nil)\nassert(swig_type(1) == 'number')"),
            "");
}

}  // namespace
