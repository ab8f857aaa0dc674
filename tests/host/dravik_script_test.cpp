// The engine's classes from scripts, through the host's binding module: a small
// scene built and read back, a list laid out and scrolled, an image's size and its
// files.
#include <gtest/gtest.h>

#include "binding/script_state.h"
#include "shell/binding/HostModule.h"
#include "support/temp_root.h"
#include "support/test_images.h"

namespace {

class DravikScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Call and Run hand back the error text, so an empty string means success. Without the module,
    // the scripts would find none of the engine's classes.
    ASSERT_EQ(state_.Call(parvel::OpenHostModule), "");
    // A global function, because a Lua local would end with this chunk and the tests run theirs
    // later. The tolerance, about 0.00024, allows for fractions such as 0.2 that have no exact
    // binary form.
    ASSERT_EQ(state_.Run("function near(a, b) return math.abs(a - b) < 1 / 4096 end"), "");
  }
  ScriptState state_;
};

TEST_F(DravikScriptTest, AScriptBuildsASceneAndReadsItBack) {
  // Failed asserts inside the script come back as the error text, so one comparison covers them
  // all. `found` and `board` are two script values for one engine object: what is set through one
  // must be read through the other. FindAsset returns the object under its real class, not as a
  // plain node, and tells upper from lower case. Adding an owned asset, or a node beneath its own
  // descendant, returns false and raises no script error.
  EXPECT_EQ(state_.Run(R"(
    local node = Node("photo")
    local board = GLESSprite2D("WhiteBoard", 200, 100)
    assert(node:AddChild(board))
    assert(not node:AddChild(board), "an asset has one owner")
    assert(node:GetChildCount() == 1)
    local found = node:FindAsset("WhiteBoard")
    assert(swig_type(found) == "dravik::GLESSprite2D *", swig_type(found))
    assert(swig_equals(found, board))
    assert(found:GetWidth() == 200 and found:GetHeight() == 100)
    assert(found:GetName() == "WhiteBoard")
    assert(node:FindAsset("whiteboard") == nil)
    found:SetAlpha(60)
    assert(board:GetAlpha() == 60)
    board:SetMultiSampling(true)
    board:SetMultiSamplingWeight(0.2)
    assert(found:GetMultiSampling())
    assert(near(found:GetMultiSamplingWeight(), 0.2))
    node:SetAngle(-93)
    assert(node:GetAngle() == -93)
    assert(node:GetVisible())
    board:SetVisible(false)
    assert(not found:GetVisible())

    local inner = Node("frame")
    inner:AddChild(GLESSprite2D("TmpPic", 64, 128))
    node:AddChild(inner)
    assert(swig_type(node:FindAsset("frame")) == "dravik::Node *")
    assert(node:FindAsset("TmpPic"):GetHeight() == 128)
    assert(not inner:AddChild(node), "no loops")
  )"),
            "");
}

TEST_F(DravikScriptTest, AComponentKeepsItsAssetsInItsClipAndScalesInFixedPoint) {
  // Scales are kept in steps of 1/65536, so 0.5 (32768 steps) and 52428 / 65536 come back exactly
  // and are compared without a tolerance. The clip belongs to the component from the start:
  // another node cannot take it, and a search from the component does not look inside it.
  EXPECT_EQ(state_.Run(R"(
    local slot = Component("timeSlot")
    local clip = slot:GetComponentClip()
    assert(swig_type(clip) == "dravik::MovieClip *")
    assert(clip:AddChild(GLESSprite2D("WhiteFrame", 300, 100)))
    assert(slot:GetComponentClip():FindAsset("WhiteFrame"):GetWidth() == 300)
    assert(slot:FindAsset("WhiteFrame") == nil, "the clip is no asset of the component")
    assert(slot:GetScaleX() == 1)
    slot:SetScaleX(0.5)
    slot:SetScaleY(52428 / 65536)
    assert(slot:GetScaleX() == 0.5)
    assert(slot:GetScaleY() * 65536 == 52428)
    assert(not Node("other"):AddChild(clip), "the clip belongs to its component")
  )"),
            "");
}

TEST_F(DravikScriptTest, AScriptLaysAListOutAndScrollsIt) {
  // Six items give a largest offset of 500, which is 100 for each item after the first. An offset
  // of 100 therefore makes item 1 the head and the fraction 100 / 500 = 0.2, while a fraction of 1
  // reaches item 5. The head sits on the first path point (y 10, opacity 100) and the next item on
  // the second (y 20, opacity 50).
  EXPECT_EQ(state_.Run(R"(
    local list = ItemList()
    for i = 0, 5 do assert(list:AddItem(ListItem("item" .. i))) end
    assert(list:GetItemCount() == 6)
    local layout = PathLayout()
    layout:AddPathPoint(0, 10, 1, 100)
    layout:AddPathPoint(0, 20, 2, 50)
    list:SetLayout(layout)
    local _, maxY = layout:GetMaxScrollOffset()
    assert(maxY == 500, maxY)

    layout:SetScrollOffset(0, 100, 0)
    assert(list:GetHeadIndex() == 1 and layout:GetHeadIndex() == 1)
    local head = list:GetItem(1)
    assert(head:GetItemIndex() == 1)
    local x, y, z = head:GetPosition()
    assert(x == 0 and y == 10 and z == 1)
    local _, y2 = list:GetItem(2):GetPosition()
    assert(y2 == 20)
    assert(list:GetItem(2):GetOpacity() == 50)
    local _, fy = layout:GetScrollFraction()
    assert(near(fy, 0.2), fy)

    layout:SetScrollFraction(0, 1, 0)
    assert(list:GetHeadIndex() == 5)
    local _, y5 = list:GetItem(5):GetPosition()
    assert(y5 == 10)
    -- A layout collected first lets its list go.
    list:SetLayout(nil)
    assert(list:GetHeadIndex() == 0)
  )"),
            "");
}

TEST_F(DravikScriptTest, ATileLayoutAnswersForEachItem) {
  // Tiles 50 high stand at y = 0, 50, 100 and 150 in a viewport of height 100. Item 2 starts
  // exactly on the lower edge and still counts as realized; item 3 does not and is hidden. The
  // layout nevertheless answers for item 3's position and opacity, so these do not depend on an
  // item being realized.
  EXPECT_EQ(state_.Run(R"(
    local list = ItemList()
    for i = 0, 3 do list:AddItem(ListItem()) end
    local tiles = TileLayout()
    tiles:SetTileSize(0, 50, 0)
    tiles:SetViewportSize(480, 100, 0)
    list:SetLayout(tiles)
    assert(list:GetFirstRealized() == 0 and list:GetLastRealized() == 2)
    local _, y = tiles:GetItemPosition(3)
    assert(y == 150)
    assert(tiles:GetItemOpacity(3) == 100)
    assert(select(1, tiles:GetItemScale(0)) == 1)
    assert(not list:GetItem(3):GetVisible())
  )"),
            "");
}

TEST_F(DravikScriptTest, WrongObjectsAreRefusedWithTheirPosition) {
  // Wrong types raise a script error, unlike the refusals by ownership above, which return false.
  // The dot call passes nil where the object itself belongs, so the receiver is checked as well as
  // the arguments.
  const char* calls[] = {
      "Node('n'):AddChild(5)",         "Node('n'):AddChild(ItemList())", "ItemList():AddItem(Node('n'))",
      "local n = Node('n'); n.GetAngle(nil)", "ItemList():SetLayout(Node('n'))",
  };
  for (const char* call : calls) {
    const std::string error = state_.Run(call);
    // Looks for the common part of the message, because the argument's position differs from call
    // to call.
    EXPECT_NE(error.find("Invalid argument"), std::string::npos) << call << ": " << error;
  }
}

TEST_F(DravikScriptTest, AScriptReadsAnImagesSize) {
  const test_images::Bytes bmp = test_images::EncodeBmp(test_images::Quadrants(6, 4));
  // Pushed with its length, since a BMP contains zero bytes and lua_pushstring would stop at the
  // first. Setting the global then takes the value off the stack.
  lua_pushlstring(state_.L, reinterpret_cast<const char*>(bmp.data()), bmp.size());
  lua_setglobal(state_.L, "bmp");
  // The first 40 bytes end inside the info header, which runs to byte 54. The load must return
  // false, not raise an error, and drop the 6 x 4 picture loaded before.
  EXPECT_EQ(state_.Run(R"(
    local image = Image()
    assert(image:GetWidth() == 0)
    assert(image:LoadMemory(bmp))
    assert(image:GetWidth() == 6 and image:GetHeight() == 4)
    assert(not image:LoadMemory(string.sub(bmp, 1, 40)))
    assert(image:GetWidth() == 0)
  )"),
            "");
}

class DravikScriptFileTest : public TempRootTest {
 protected:
  void SetUp() override {
    // The base class prepares the root folder first, so a failure there does not get mixed up with
    // the module's. This fixture does not define `near`, so its scripts cannot use it.
    TempRootTest::SetUp();
    ASSERT_EQ(state_.Call(parvel::OpenHostModule), "");
  }
  ScriptState state_;
};

TEST_F(DravikScriptFileTest, AnImageWritesItselfAsBmpAndPngFiles) {
  const test_images::Bytes bmp = test_images::EncodeBmp(test_images::Quadrants(6, 4));
  lua_pushlstring(state_.L, reinterpret_cast<const char*>(bmp.data()), bmp.size());
  lua_setglobal(state_.L, "bmp");
  // Ends in a slash because the script appends bare file names to it.
  const std::string folder = RootPath() + "/";
  lua_pushstring(state_.L, folder.c_str());
  lua_setglobal(state_.L, "folder");
  // Both refused writes return false: one has no picture to write, the other names a folder that
  // does not exist and is not made for it.
  EXPECT_EQ(state_.Run(R"(
    local image = Image()
    assert(not image:WritePngFile(folder .. "empty.png"), "an empty image writes nothing")
    assert(image:LoadMemory(bmp))
    assert(image:WriteBmpFile(folder .. "out.bmp"))
    assert(image:WritePngFile(folder .. "out.png"))
    assert(not image:WritePngFile(folder .. "no/such/folder/out.png"))
  )"),
            "");
  EXPECT_EQ(ReadWholeFile(folder + "out.bmp").substr(0, 2), "BM");
  // A PNG file starts with a byte outside ASCII, and the letters follow it, hence the start at 1.
  EXPECT_EQ(ReadWholeFile(folder + "out.png").substr(1, 3), "PNG");
  // The refused write of the empty image must leave no bytes behind.
  EXPECT_TRUE(ReadWholeFile(folder + "empty.png").empty());
}

}  // namespace
