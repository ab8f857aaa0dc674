// ZAVVistorel_PhotoItemMultiSampling called from scripts: a node, a list item taken
// as its node, nil, and arguments that do not convert.
#include <gtest/gtest.h>

#include "binding/script_state.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/Component.h"
#include "host/dravik/IListItem.h"
#include "layout/sprite_records.h"
#include "platform/system_metrics.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

namespace {

// Each test gets its own script state with the module already open; a failure in SetUp keeps the
// test body from running. Call and Run give back the error text, so an empty string means success.
class PhotoItemScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetScreenSize(480, 800);
    ASSERT_EQ(state_.Call(OpenScriptModule), "");
  }

  // The pointer arrives as void*, so nothing here checks it against index: the caller must first
  // convert it to the very type that the index names.
  void SetObject(const char* name, void* pointer, VistorelTypeIndex index) {
    script::PushObject(state_.L, pointer, VistorelType(index), false);
    lua_setglobal(state_.L, name);
  }

  // A tilted item whose board the routine switches on.
  static dravik::GLESSprite2D* AddBoard(dravik::Node& node) {
    node.SetAngle(-30);
    auto* board = new dravik::GLESSprite2D(u"WhiteBoard");
    node.AddChild(board);
    return board;
  }

  ScriptState state_;
};

TEST_F(PhotoItemScriptTest, ANodeGetsItsSpritesSwitched) {
  dravik::Node node;
  dravik::GLESSprite2D* board = AddBoard(node);
  SetObject("node", &node, kTypeNode);
  ASSERT_EQ(state_.Run("ZAVVistorel_PhotoItemMultiSampling(node)"), "");
  EXPECT_EQ(WritesTo(*board), (Writes{"on", "x 183", "y 249"}));
}

TEST_F(PhotoItemScriptTest, AListItemIsTakenAsItsNode) {
  dravik::ListItem item(u"photo");
  dravik::GLESSprite2D* board = AddBoard(item);
  // Converting to the base class here lets the compiler adjust the address if needed; once the
  // pointer is a void* in SetObject, that is no longer possible.
  dravik::IListItem* asInterface = &item;
  SetObject("item", asInterface, kTypeIListItem);
  ASSERT_EQ(state_.Run("ZAVVistorel_PhotoItemMultiSampling(item)"), "");
  EXPECT_EQ(WritesTo(*board), (Writes{"on", "x 183", "y 249"}));
}

// Nil is accepted and does nothing, while a missing argument, a number, a string and an object of
// another wrapped type each end in an error that names argument 1.
TEST_F(PhotoItemScriptTest, NilDoesNothingAndOtherValuesAreRefused) {
  EXPECT_EQ(state_.Run("ZAVVistorel_PhotoItemMultiSampling(nil)"), "");
  dravik::Component component;
  SetObject("component", &component, kTypeComponent);
  for (const char* call : {"ZAVVistorel_PhotoItemMultiSampling()", "ZAVVistorel_PhotoItemMultiSampling(5)", "ZAVVistorel_PhotoItemMultiSampling('node')",
                           "ZAVVistorel_PhotoItemMultiSampling(component)"})
    EXPECT_NE(state_.Run(call).find("Invalid argument 1"), std::string::npos) << call;
}

}  // namespace
