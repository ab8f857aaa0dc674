// Engine objects that a node or a list took over, or handed out, live as long as
// that owner: kept by a script after the owner is collected, they refuse every use
// with a script error.
#include <gtest/gtest.h>

#include <string>

#include "binding/script_state.h"
#include "shell/binding/HostModule.h"

namespace {

class DravikScriptLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(state_.Call(parvel::OpenHostModule), ""); }
  ScriptState state_;
};

struct KeptObject {
  const char* how;
  // Makes the global `owner` and the global `kept`, which lives inside it.
  const char* make;
  // A call on `kept`.
  const char* use;
};

void ExpectDeadOnceTheOwnerIsCollected(ScriptState& state, const KeptObject& object) {
  SCOPED_TRACE(object.how);
  ASSERT_EQ(state.Run(object.make), "");
  ASSERT_EQ(state.Run((std::string("live = ") + object.use).c_str()), "");
  ASSERT_EQ(state.Run("owner = nil collectgarbage()"), "");
  EXPECT_EQ(state.Run(object.use), "Invalid argument 1");
  // Nor does it pass as an argument.
  EXPECT_EQ(state.Run("Node('n'):AddChild(kept)"), "Invalid argument 2");
}

TEST_F(DravikScriptLifetimeTest, AChildIsDeadOnceItsParentIsCollected) {
  const KeptObject children[] = {
      {"taken by AddChild", "owner = Node('p') kept = GLESSprite2D('c', 8, 4) owner:AddChild(kept)", "kept:GetWidth()"},
      {"a node taken by AddChild", "owner = Node('p') kept = Node('c') owner:AddChild(kept)", "kept:GetChildCount()"},
      {"handed out by GetChild", "owner = Node('p') owner:AddChild(Node('c')) kept = owner:GetChild(0)",
       "kept:GetAngle()"},
      {"handed out by FindAsset",
       "owner = Node('p') owner:AddChild(GLESSprite2D('c', 8, 4)) kept = owner:FindAsset('c')", "kept:GetHeight()"},
      {"a grandchild, through a middle node the script keeps",
       "owner = Node('p') middle = Node('m') owner:AddChild(middle) kept = Node('c') middle:AddChild(kept)",
       "kept:GetName()"},
      {"a grandchild, through a middle node already collected",
       "owner = Node('p') owner:AddChild(Node('m')) kept = Node('c') owner:GetChild(0):AddChild(kept) collectgarbage()",
       "kept:GetScaleX()"},
      {"a component's clip", "owner = Component('k') kept = owner:GetComponentClip()", "kept:GetChildCount()"},
  };
  for (const KeptObject& child : children) ExpectDeadOnceTheOwnerIsCollected(state_, child);
  EXPECT_EQ(state_.Run("middle:GetChildCount()"), "Invalid argument 1");
}

TEST_F(DravikScriptLifetimeTest, AnItemIsDeadOnceItsListIsCollected) {
  const KeptObject items[] = {
      {"taken by AddItem", "owner = ItemList() kept = ListItem('i') owner:AddItem(kept)", "kept:GetItemIndex()"},
      {"handed out by GetItem", "owner = ItemList() owner:AddItem(ListItem('i')) kept = owner:GetItem(0)",
       "kept:GetItemIndex()"},
      {"as a node", "owner = ItemList() owner:AddItem(ListItem('i')) kept = owner:GetItem(0)", "kept:GetAngle()"},
      {"a child of an item",
       "owner = ItemList() owner:AddItem(ListItem('i')) kept = Node('c') owner:GetItem(0):AddChild(kept)",
       "kept:GetChildCount()"},
  };
  for (const KeptObject& item : items) ExpectDeadOnceTheOwnerIsCollected(state_, item);
}

}  // namespace
