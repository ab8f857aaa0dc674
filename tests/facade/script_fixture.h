// A real Lua state on a facade test's root: the service's module, the host's binding
// module and the shell's function table, as the shell program opens them.
#pragma once

#include <lua.hpp>

#include <string>

#include "binding/script_state.h"
#include "facade_fixture.h"
#include "shell/binding/HostModule.h"
#include "shell/tools/ShellTable.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

namespace facade_fixture {

class FacadeScriptTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    ASSERT_EQ(state_.Call(OpenScriptModule), "");
    ASSERT_EQ(state_.Call(parvel::OpenHostModule), "");
    parvel::OpenShellTable(state_.L);
  }
  void TearDown() override {
    state_.Close();
    FacadeTest::TearDown();
  }

  std::string Run(const std::string& code) { return state_.Run(code.c_str()); }

  // The global `name` as a plain Lua number (NaN when it is none).
  double Number(const char* name) {
    lua_getglobal(state_.L, name);
    const double value = lua_isnumber(state_.L, -1) ? lua_tonumber(state_.L, -1) : 0.0 / 0.0;
    lua_pop(state_.L, 1);
    return value;
  }
  std::string Text(const char* name) {
    lua_getglobal(state_.L, name);
    const char* text = lua_isboolean(state_.L, -1) ? (lua_toboolean(state_.L, -1) ? "true" : "false")
                                                  : lua_tostring(state_.L, -1);
    std::string value = text ? text : "<none>";
    lua_pop(state_.L, 1);
    return value;
  }
  // The object that the global `name` refers to, as a `type` pointer.
  template <class T>
  T* Object(const char* name, VistorelTypeIndex type) {
    lua_getglobal(state_.L, name);
    void* pointer = nullptr;
    const int result = SwigConvertPtr(state_.L, -1, &pointer, VistorelType(type));
    lua_pop(state_.L, 1);
    return result == 0 ? static_cast<T*>(pointer) : nullptr;
  }
  dravik::Image* Image(const char* name) { return Object<dravik::Image>(name, kTypeImage); }

  ScriptState state_;
};

}  // namespace facade_fixture

namespace facade_fixture {

// Whether the picture's centre pixel shows `colour`, within one step of each channel.
inline bool CentreShows(const dravik::Image* image, const Rgb& colour) {
  if (!image || image->GetWidth() == 0 || image->GetHeight() == 0) return false;
  const WORD pixel = image->GetPixel(image->GetWidth() / 2, image->GetHeight() / 2);
  auto near = [](int got, int want8, int bits) {
    const int want = (want8 * ((1 << bits) - 1) + 127) / 255;
    return got >= want - 1 && got <= want + 1;
  };
  return near(pixel >> 11, colour.r, 5) && near((pixel >> 5) & 0x3F, colour.g, 6) && near(pixel & 0x1F, colour.b, 5);
}

}  // namespace facade_fixture
