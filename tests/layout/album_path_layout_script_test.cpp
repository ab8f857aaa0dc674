// AlbumPathLayout from scripts, with the engine's classes of the host's binding
// module in the same state: a stack built, laid out and scrolled through the base
// layout's methods, the turns read and mirrored, argument errors, a refused
// allocation, and collection.
#include <gtest/gtest.h>

#include <string_view>

#include "binding/script_state.h"
#include "foundation/CountedAllocation.h"
#include "shell/binding/HostModule.h"
#include "host/fast_heap.h"
#include "layout/layout_fixture.h"
#include "platform/system_metrics.h"
#include "service/binding/VistorelModule.h"

namespace {

// Gives each test a fresh script state with two modules opened in it, on top of the service from
// the base fixture. Run and Call return an error text, empty on success, so a failed script assert
// shows up in the test's output.
class AlbumPathLayoutScriptTest : public AlbumLayoutTest {
 protected:
  void SetUp() override {
    platform::SetScreenSize(480, 800);
    StartService();
    ASSERT_EQ(state_.Call(parvel::OpenHostModule), "");
    ASSERT_EQ(state_.Call(OpenScriptModule), "");
  }
  void TearDown() override {
    // Lifts any refusal a test has armed, so that cleaning up can allocate. The state is closed
    // before the base class tears down, so objects still held by scripts are released first.
    host::testing::FailNthAllocation(0);
    state_.Close();
    AlbumLayoutTest::TearDown();
  }

  ScriptState state_;
};

// Ten photo items, each with its edge shadow and board, laid out by a new layout.
constexpr const char* kMakeStack = R"(
  layout = AlbumPathLayout()
  list = ItemList()
  for i = 0, 9 do
    local item = ListItem("photo" .. i)
    item:AddChild(GLESSprite2D("edgeShadowSprit"))
    item:AddChild(GLESSprite2D("WhiteBoard", 256, 128))
    assert(list:AddItem(item))
  end
  list:SetLayout(layout)
)";

TEST_F(AlbumPathLayoutScriptTest, AScriptScrollsTheStackAndReadsWhatEachItemShows) {
  // layout and list are script globals, so they survive into the next Run on the same state.
  ASSERT_EQ(state_.Run(kMakeStack), "");
  // Ten items give a scroll range of 900, so 2 / 9 is an offset of 200 and makes item 2 the head.
  // It and the four items after it are shown at full opacity, each at its own height, while item 7
  // waits at 500 with opacity 0.
  EXPECT_EQ(state_.Run(R"(
    assert(swig_type(layout) == "Parvel::Services::Vistorel::AlbumPathLayout *")
    local _, maxY = layout:GetMaxScrollOffset()
    assert(maxY == 900, maxY)
    layout:SetScrollFraction(0, 2 / 9, 0)
    assert(list:GetHeadIndex() == 2 and layout:GetHeadIndex() == 2)
    local _, fraction = layout:GetScrollFraction()
    assert(math.abs(fraction - 2 / 9) < 0.001, fraction)

    local rows = {80, -80, -90, -100, -110}
    for k = 0, 4 do
      local x, y, z = list:GetItem(2 + k):GetPosition()
      assert(x == 0 and y == rows[k + 1] and z == 100, "item " .. (2 + k) .. " at " .. y)
      assert(list:GetItem(2 + k):GetOpacity() == 100)
    end
    local x, y, z = list:GetItem(7):GetPosition()
    assert(y == 500 and list:GetItem(7):GetOpacity() == 0)

    local rx, ry, rz = list:GetItem(3):GetRotation()
    assert(rx == -93 and ry == -15 and rz == 0)
    local hx, hy, hz = list:GetItem(2):GetRotation()
    assert(hx == 0 and hy == 0 and hz == layout:GetItemZRotation(2))

    -- The tilted item's shadow and board; the head lies flat.
    assert(list:GetItem(3):FindAsset("edgeShadowSprit"):GetAlpha() == 61)
    assert(list:GetItem(3):FindAsset("WhiteBoard"):GetMultiSampling())
    assert(list:GetItem(2):FindAsset("edgeShadowSprit"):GetAlpha() == 20)
    assert(not list:GetItem(2):FindAsset("WhiteBoard"):GetMultiSampling())

    -- What the layout answers, asked directly.
    local _, y9 = layout:GetItemPosition(9)
    assert(y9 == 500)
  )"),
            "");
}

TEST_F(AlbumPathLayoutScriptTest, TurnsAreReadResetAndMirrored) {
  ASSERT_EQ(state_.Run(kMakeStack), "");
  // Indexes 0 to 98 have turns of their own: whole numbers from 5 to 8 for even ones and from -9
  // to -6 for odd ones. Indexes outside get a fixed 7 or -7 by the same parity, and reflecting
  // index 99 changes nothing. Several resets are tried because the turns may differ each time.
  EXPECT_EQ(state_.Run(R"(
    assert(layout:GetItemZRotation(-1) == -7)
    assert(layout:GetItemZRotation(99) == -7)
    assert(layout:GetItemZRotation(100) == 7)
    assert(layout:GetItemZRotation(-0.5) == -7, "-0.5 is index -1")
    for reset = 1, 5 do
      layout:ResetItemsZRotation()
      for i = 0, 98 do
        local t = layout:GetItemZRotation(i)
        if i % 2 == 0 then assert(t >= 5 and t <= 8 and t == math.floor(t), t)
        else assert(t >= -9 and t <= -6 and t == math.floor(t), t) end
      end
    end
    local t = layout:GetItemZRotation(4)
    layout:ReflectItemZRotation(4)
    assert(layout:GetItemZRotation(4) == -t)
    layout:ReflectItemZRotation(4)
    assert(layout:GetItemZRotation(4) == t)
    local last = layout:GetItemZRotation(99)
    layout:ReflectItemZRotation(99)
    assert(layout:GetItemZRotation(99) == last)
  )"),
            "");
}

TEST_F(AlbumPathLayoutScriptTest, AWrongObjectInTheFirstPlaceIsRefused) {
  ASSERT_EQ(state_.Run(kMakeStack), "");
  // Called with a dot instead of a colon, so the script passes the object itself: nil, a number,
  // an object of another type, or nothing at all.
  for (const char* call : {"layout.GetItemZRotation(nil, 1)", "layout.ResetItemsZRotation(5)",
                           "layout.ReflectItemZRotation(list, 1)", "layout.GetItemZRotation()"}) {
    EXPECT_NE(state_.Run(call).find("Invalid argument 1"), std::string::npos) << call;
  }
}

TEST_F(AlbumPathLayoutScriptTest, ARefusedAllocationGivesNil) {
  // Arms a refusal of the next counted allocation, which the constructor must report as nil and
  // not as a script error.
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(state_.Run("assert(AlbumPathLayout() == nil)"), "");
}

TEST_F(AlbumPathLayoutScriptTest, ACollectedLayoutIsDestroyedAndItsListLetGo) {
  // The list and its item are made before the reading, so that only the layout's memory makes the
  // difference.
  ASSERT_EQ(state_.Run("list = ItemList(); list:AddItem(ListItem())"), "");
  const std::uint32_t before = UsedSize.load();
  // The local goes out of scope when the chunk ends. The list's use of the layout must not keep it
  // alive.
  ASSERT_EQ(state_.Run("local layout = AlbumPathLayout(); list:SetLayout(layout)"), "");
  EXPECT_GT(UsedSize.load(), before);
  lua_gc(state_.L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(UsedSize.load(), before);
  // The list must have dropped its link to the destroyed layout, or these calls would reach freed
  // memory.
  EXPECT_EQ(state_.Run("assert(list:GetHeadIndex() == 0); list:UpdateLayout(true)"), "");
}

TEST_F(AlbumPathLayoutScriptTest, AScriptBuiltPhotoItemIsMultiSampledAndReadBack) {
  // Multiplying by 65536 turns the offsets into whole numbers that compare exactly. Board and
  // picture have swapped sides, so their offsets differ under the same angle. Back at angle 0,
  // multisampling must be switched off again for both.
  EXPECT_EQ(state_.Run(R"(
    local item = ListItem("photo")
    local board = GLESSprite2D("WhiteBoard", 256, 128)
    local picture = GLESSprite2D("TmpPic", 128, 256)
    item:AddChild(board)
    item:AddChild(picture)
    item:SetAngle(-10)
    ZAVVistorel_PhotoItemMultiSampling(item)
    assert(board:GetMultiSampling() and picture:GetMultiSampling())
    assert(board:GetMultiSamplingOffsetX() * 65536 == 183)
    assert(board:GetMultiSamplingOffsetY() * 65536 == 249)
    assert(board:GetMultiSamplingWeight() == 0)
    assert(picture:GetMultiSamplingOffsetX() * 65536 == 262)
    assert(picture:GetMultiSamplingOffsetY() * 65536 == 131)
    item:SetAngle(0)
    ZAVVistorel_PhotoItemMultiSampling(item)
    assert(not board:GetMultiSampling() and not picture:GetMultiSampling())
  )"),
            "");
}

// Each module's types are looked up by binary search over their mangled names.
TEST_F(AlbumPathLayoutScriptTest, EveryModulesTypesStandInMangledNameOrder) {
  SwigModuleInfo* head = SwigGetModule(state_.L);
  ASSERT_NE(head, nullptr);
  int modules = 0;
  SwigModuleInfo* module = head;
  // The modules form a ring, so the walk ends on coming back to head, and the test sits at the
  // bottom to let head itself be visited.
  do {
    ++modules;
    // Starts at 1 because each name is compared with the one before it. The views compare text,
    // not pointers, and strict order rules out duplicates too.
    for (std::size_t i = 1; i < module->count; ++i)
      EXPECT_LT(std::u16string_view(module->types[i - 1]->mangledName), std::u16string_view(module->types[i]->mangledName));
    module = module->next;
  } while (module != head);
  // One for each module opened in SetUp.
  EXPECT_EQ(modules, 2);
}

}  // namespace
