// The service's module and the host's binding module in one Lua state, opened in
// either order. The type merge runs once per process, so each case runs in a fresh
// child process in which no module was opened before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "binding/script_state.h"
#include "shell/binding/HostModule.h"
#include "shell/tools/ShellTable.h"
#include "host/dravik/IListItem.h"
#include "host/dravik/Image.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"
#include "support/child_process.h"

namespace {

// Runs a script and turns its outcome into an exit code, since the parent process judges a case by
// the child's status. The error text goes to stderr; 1 means a failed script, and the callers use
// 2 and above for their own steps.
int Check(ScriptState& state, const char* code) {
  const std::string error = state.Run(code);
  if (error.empty()) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

// A 2 x 1 BMP of 24 bits per pixel.
const unsigned char kBmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                              0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,
                              0,   0,   0,  0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};

int ServiceImagesUseTheHostClass(bool hostFirst) {
  ScriptState state;
  if (hostFirst) state.Call(parvel::OpenHostModule);
  if (!state.Call(OpenScriptModule).empty()) return 2;
  if (!hostFirst) state.Call(parvel::OpenHostModule);
  // Declared after the state, so it is destroyed before the state closes. The script therefore
  // clears its reference and collects garbage at the end, while the image still exists.
  dravik::Image image;
  if (!image.LoadMemory(kBmp, sizeof kBmp)) return 3;
  // As the facade hands out its result image: not owned by the script.
  script::PushObject(state.L, &image, VistorelType(kTypeImage), false);
  lua_setglobal(state.L, "picture");
  // The picture was pushed with the service's type, yet it must answer to the host's methods and
  // share its metatable with an image made by the host's own constructor.
  const int result = Check(state,
                           "assert(picture:GetWidth() == 2 and picture:GetHeight() == 1)\n"
                           "assert(swig_type(picture) == 'dravik::Image *')\n"
                           "local made = Image()\n"
                           "assert(getmetatable(made) == getmetatable(picture))\n"
                           "assert(made:GetWidth() == 0)\n"
                           "picture = nil\nmade = nil\ncollectgarbage()");
  return result;
}

TEST(HostModuleTest, ServiceImagesGetTheHostsClassWhenTheHostOpensFirst) {
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ServiceImagesUseTheHostClass(true); })), 0);
}

TEST(HostModuleTest, ServiceImagesGetTheHostsClassWhenTheHostOpensSecond) {
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ServiceImagesUseTheHostClass(false); })), 0);
}

int ListItemsConvertToTheirNodes(bool hostFirst) {
  ScriptState state;
  if (hostFirst) state.Call(parvel::OpenHostModule);
  state.Call(OpenScriptModule);
  if (!hostFirst) state.Call(parvel::OpenHostModule);
  dravik::ListItem item(u"item");
  // The pointer is converted before the push, so that the userdata holds the address of the
  // IListItem part, as its type promises.
  dravik::IListItem* listItem = &item;
  script::PushObject(state.L, listItem, VistorelType(kTypeIListItem), false);
  void* node = nullptr;
  if (SwigConvertPtr(state.L, -1, &node, VistorelType(kTypeNode)) != 0) return 3;
  // Compares with the address the compiler computes for the Node part, which catches a conversion
  // that passes the item's address on unadjusted.
  if (node != static_cast<dravik::Node*>(&item)) return 4;
  // Every layout type the module lists accepts an AlbumPathLayout-typed object.
  int layout = 0;
  // An int stands in for the layout because the conversions compare types and pass addresses on;
  // the identity casts must return this same address.
  script::PushObject(state.L, &layout, VistorelType(kTypeAlbumPathLayout), false);
  for (VistorelTypeIndex target : {kTypeILayout, kTypeIListLayout, kTypePathLayout, kTypeTileLayout}) {
    void* out = nullptr;
    if (SwigConvertPtr(state.L, -1, &out, VistorelType(target)) != 0 || out != &layout) return 5;
  }
  // An image is not a node.
  dravik::Image image;
  script::PushObject(state.L, &image, VistorelType(kTypeImage), false);
  // The result -1 is the refusal of a type that is not in Node's cast list.
  if (SwigConvertPtr(state.L, -1, &node, VistorelType(kTypeNode)) != -1) return 6;
  return 0;
}

TEST(HostModuleTest, AListItemConvertsToItsNodeBaseWithEitherOrder) {
  // Each order gets its own child, because a merge already done in the process would hide the
  // effect of the second order.
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ListItemsConvertToTheirNodes(true); })), 0);
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ListItemsConvertToTheirNodes(false); })), 0);
}

// The service's module binds "_p_dravik__Component" and "_p_dravik__Node" too. When it
// opens first, those records are the shared ones, and the host's cast of a component
// to its node base goes into the shared node record's list naming the shared
// component record, the one a component object carries.
int ComponentsAreNodes(bool hostFirst) {
  ScriptState state;
  if (hostFirst) state.Call(parvel::OpenHostModule);
  if (!state.Call(OpenScriptModule).empty()) return 2;
  if (!hostFirst) state.Call(parvel::OpenHostModule);
  return Check(state,
               "local c = Component('c')\n"
               "assert(c:GetChildCount() == 0)\n"
               "c:SetAngle(30)\n"
               "assert(c:GetAngle() == 30)\n"
               "local n = Node('n')\n"
               "assert(n:AddChild(c))\n"
               "assert(n:GetChildCount() == 1)\n"
               "assert(swig_type(n:GetChild(0)) == 'dravik::Component *')");
}

TEST(HostModuleTest, AComponentIsANodeWithEitherOrder) {
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ComponentsAreNodes(true); })), 0);
  EXPECT_EQ(ChildExitStatus(RunInChild([] { return ComponentsAreNodes(false); })), 0);
}

TEST(HostModuleTest, TheShellTableRunsTheDispatcherWithinItsBound) {
  EXPECT_EQ(ChildExitStatus(RunInChild([] {
              ScriptState state;
              parvel::OpenShellTable(state.L);
              // Nothing is queued in the fresh state, so the bounded run ends without a stop, the
              // idle run handles 0 items, and a stop outside a run must not raise an error.
              return Check(state,
                           "assert(shell.run_until_stopped(1) == false)\n"
                           "assert(shell.run_until_idle() == 0)\n"
                           "assert(shell.pending() == 0)\n"
                           "shell.run_for(1)\nshell.stop()");
            })),
            0);
}

}  // namespace
