// AlbumPathLayout laid out by the engine: rows by screen, orientation and store
// settings, the head's turn and the fan of the four after it, scroll fractions,
// the turns after a reset, the edge shadow's alpha and the multi-sampling run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "layout/layout_fixture.h"
#include "layout/sprite_records.h"
#include "platform/clock.h"
#include "platform/system_metrics.h"

namespace {

using dravik::Vector3F;

// The y of the items at the head and the four after it, and of the one after those.
std::vector<float> StackRows(dravik::ItemList& list, int head) {
  std::vector<float> rows;
  // Reads six items from the head on, so the list must reach head + 5; with ten items the head can
  // be at most 4.
  for (int k = 0; k <= 5; ++k) rows.push_back(list.GetItem(head + k)->GetPosition().y);
  return rows;
}

// Each row gives the head, the four items behind it in steps of 10, and the parking place at 500
// for an item outside those five.
const std::vector<float> kOtherRow = {80, -80, -90, -100, -110, 500};
const std::vector<float> kVgaRow = {23, -130, -140, -150, -160, 500};
const std::vector<float> kLandscapeRow = {55, -60, -70, -80, -90, 500};
const std::vector<float> kHvgaRow = {80, -60, -70, -80, -90, 500};

class AlbumPathLayoutTest : public AlbumLayoutTest {
 protected:
  // A panel size other than the 320 x 480 of the HVGA cases, set before the service starts so that
  // the flag stays off for this process.
  void SetUp() override { platform::SetScreenSize(480, 800); }
};

TEST_F(AlbumPathLayoutTest, TheRowFollowsTheSettingsAndTheOrientation) {
  struct Case {
    const char* name;
    std::u16string landscape;
    std::u16string vga;
    bool orientedLandscape;
    std::vector<float> row;
  };
  // The landscape row needs both the setting and the orientation, and then wins over VGA. A
  // setting counts only as the exact text "true": other letter case, a trailing blank or tab, or a
  // longer word leaves it off.
  const Case cases[] = {
      {"no settings", u"", u"", true, kOtherRow},
      {"VGA", u"", u"true", false, kVgaRow},
      {"landscape shown", u"true", u"true", true, kLandscapeRow},
      {"landscape enabled, portrait shown", u"true", u"", false, kOtherRow},
      {"landscape enabled, portrait shown, VGA", u"true", u"true", false, kVgaRow},
      {"letter case differs", u"True", u"TRUE", true, kOtherRow},
      {"trailing blank", u"true ", u"true\t", true, kOtherRow},
      {"longer text", u"truex", u"", true, kOtherRow},
  };
  for (const Case& c : cases) {
    // Each case needs a service started with its own settings. TearDown releases the service and
    // the host but leaves their pointers set, so they are cleared here lest a later teardown
    // release them again. In the first pass there is nothing to release.
    AlbumLayoutTest::TearDown();
    service_ = nullptr;
    host_ = nullptr;
    settings_.Set(u"EnableLandscape", c.landscape);
    settings_.Set(u"VGAParvel", c.vga);
    SetLandscape(c.orientedLandscape);
    StartService();
    MakeStack();
    EXPECT_EQ(StackRows(*list_, 0), c.row) << c.name;
    // The same row must appear around another head: the place follows from the distance to the
    // head, not from the item's index.
    ScrollToHead(3);
    EXPECT_EQ(StackRows(*list_, 3), c.row) << c.name << ", head 3";
    // Items already scrolled past are parked at the same place as those still to come.
    EXPECT_EQ(Item(2)->GetPosition(), (Vector3F{0, 500, 100})) << c.name;
    EXPECT_EQ(layout_->GetItemPosition(0), (Vector3F{0, 500, 100})) << c.name;
    EXPECT_EQ(Item(3)->GetPosition().z, 100.0f);
  }
}

TEST_F(AlbumPathLayoutTest, WithoutAnApplicationTheLandscapeRowIsNotUsed) {
  settings_.Set(u"EnableLandscape", u"true");
  SetLandscape(true);
  StartService(/*withStore=*/true, /*withApplication=*/false);
  MakeStack();
  // The setting comes from the store and is on; only the application, which answers for the
  // orientation, is absent. The flag alone must not select the landscape row.
  EXPECT_EQ(layout_->m_Landscape, 1);
  EXPECT_EQ(StackRows(*list_, 0), kOtherRow);
}

TEST_F(AlbumPathLayoutTest, WithoutAStoreBothSettingsStayOff) {
  settings_.Set(u"EnableLandscape", u"true");
  settings_.Set(u"VGAParvel", u"true");
  SetLandscape(true);
  // The application is present and reports landscape, so the plain row here follows from the two
  // flags being 0.
  StartService(/*withStore=*/false);
  MakeStack();
  EXPECT_EQ(layout_->m_Landscape, 0);
  EXPECT_EQ(layout_->m_VGA, 0);
  EXPECT_EQ(StackRows(*list_, 0), kOtherRow);
}

TEST_F(AlbumPathLayoutTest, TheOrientationIsAskedAtEveryRequest) {
  settings_.Set(u"EnableLandscape", u"true");
  SetLandscape(true);
  StartService();
  MakeStack();
  EXPECT_EQ(StackRows(*list_, 0), kLandscapeRow);
  SetLandscape(false);
  // Neither the service nor the layout is rebuilt, so the new row can only come from asking for
  // the orientation again.
  list_->UpdateLayout(true);
  EXPECT_EQ(StackRows(*list_, 0), kOtherRow);
}

// The HVGA flag is the panel's, asked once per process: each case runs in a child.
[[noreturn]] void ReportHvgaRows(bool vga) {
  platform::SetScreenSize(320, 480);
  // Deriving from the fixture gives this function its protected helpers. TestBody is pure virtual
  // in googletest and needs a body, and as the framework does not run this object, Run calls
  // TearDown itself.
  struct Child : AlbumLayoutTest {
    void TestBody() override {}
    std::string Run(bool vgaSetting) {
      if (vgaSetting) settings_.Set(u"VGAParvel", u"true");
      StartService();
      MakeStack();
      std::string line = "hvga " + std::to_string(layout_->m_HVGA) + " rows";
      for (float y : StackRows(*list_, 0)) line += " " + std::to_string(static_cast<int>(y));
      TearDown();
      return line;
    }
  } child;
  // The death test matches its pattern against the child's standard error, so the report goes
  // there and not to standard output.
  std::fprintf(stderr, "%s\n", child.Run(vga).c_str());
  std::exit(0);
}

TEST(AlbumPathLayoutHvgaTest, AnHvgaPanelHasItsOwnRowUnlessTheStoreSaysVga) {
  // In this style the child starts the test program anew, so the flag that is asked once per
  // process is not yet set. A plain fork would inherit an answer already given in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReportHvgaRows(false), ::testing::ExitedWithCode(0), "hvga 1 rows 80 -60 -70 -80 -90 500");
  // The HVGA flag is still 1 here: the store's VGA setting does not clear it but takes precedence
  // when the row is chosen.
  EXPECT_EXIT(ReportHvgaRows(true), ::testing::ExitedWithCode(0), "hvga 1 rows 23 -130 -140 -150 -160 500");
}

TEST_F(AlbumPathLayoutTest, TheHeadTurnsAboutZAndTheNextFourFanByTheirOwnIndex) {
  StartService();
  MakeStack();
  EXPECT_EQ(Item(0)->GetRotation(), (Vector3F{0, 0, layout_->m_ZRotations[0]}));
  // With head 0, item 3 has 3 AND 3 = 3 and turns by -15, and item 4 has 4 AND 3 = 0 and turns by
  // 10.
  EXPECT_EQ(Item(3)->GetRotation(), (Vector3F{-93, -15, 0}));
  EXPECT_EQ(Item(4)->GetRotation(), (Vector3F{-93, 10, 0}));
  EXPECT_EQ(Item(5)->GetRotation(), (Vector3F{0, -90, 0}));
  EXPECT_EQ(Item(5)->GetOpacity(), 0.0f);
  EXPECT_EQ(Item(4)->GetOpacity(), 100.0f);
  EXPECT_EQ(Item(5)->GetPosition(), (Vector3F{0, 500, 100}));

  ScrollToHead(2);
  EXPECT_EQ(Item(2)->GetRotation(), (Vector3F{0, 0, layout_->m_ZRotations[2]}));
  const float fan[] = {-15, 10, 20, -10};  // items 3 to 6: by index AND 3
  // Items 3 and 4 keep the turns they had with head 0, although they now stand two places nearer
  // the head.
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(Item(i)->GetRotation(), (Vector3F{-93, fan[i - 3], 0})) << i;
  EXPECT_EQ(Item(1)->GetRotation(), (Vector3F{0, -90, 0}));
  EXPECT_EQ(Item(1)->GetOpacity(), 0.0f);
  EXPECT_EQ(Item(7)->GetOpacity(), 0.0f);
  // 0x10000 is 1.0 in 16.16 fixed point. The layout's own answer is a float vector and does not
  // depend on a valid index.
  EXPECT_EQ(Item(4)->GetScaleX(), 0x10000);
  EXPECT_EQ(layout_->GetItemScale(-3), (Vector3F{1, 1, 1}));
}

TEST_F(AlbumPathLayoutTest, AVgaStoreTiltsTheFanLess) {
  settings_.Set(u"VGAParvel", u"true");
  StartService();
  MakeStack();
  // Only the tilt about x changes, from -93 to -87; the turn about y still follows index AND 3, so
  // item 1 has 20 and item 2 has -10.
  EXPECT_EQ(Item(1)->GetRotation(), (Vector3F{-87, 20, 0}));
  EXPECT_EQ(Item(2)->GetRotation(), (Vector3F{-87, -10, 0}));
}

TEST_F(AlbumPathLayoutTest, TurnsOutsideTheStoredItemsGoByParity) {
  StartService();
  MakeStack();
  struct Case {
    int index;
    float turn;
  };
  // In C++ -1 % 2 is -1, so a test for a remainder of 1 would take -1 for even. The lowest int is
  // written as a subtraction because 2147483648 does not fit an int; it is even, and the highest
  // is odd.
  for (Case c : {Case{-1, -7}, Case{-2, 7}, Case{99, -7}, Case{100, 7}, Case{-2147483647 - 1, 7}, Case{2147483647, -7}})
    EXPECT_EQ(layout_->GetItemZRotation(c.index), c.turn) << c.index;
  EXPECT_EQ(layout_->GetItemZRotation(0), layout_->m_ZRotations[0]);
  EXPECT_EQ(layout_->GetItemZRotation(98), layout_->m_ZRotations[98]);
  // The head's turn comes from the same rule.
  EXPECT_EQ(layout_->GetItemRotation(0), (Vector3F{0, 0, layout_->m_ZRotations[0]}));
}

TEST_F(AlbumPathLayoutTest, EveryResetGivesEachItemATurnInItsRange) {
  StartService();
  MakeStack();
  // A fixed seed makes the draws repeatable. Twenty resets give about a thousand draws for each
  // parity, enough for every value to turn up.
  platform::testing::SeedRandom(17);
  std::set<float> even, odd;
  for (int reset = 0; reset < 20; ++reset) {
    layout_->ResetItemsZRotation();
    for (int i = 0; i < AlbumPathLayout::kTurnCount; ++i) (i % 2 == 0 ? even : odd).insert(layout_->m_ZRotations[i]);
  }
  // Comparing whole sets checks both directions: no turn falls outside its range, and each value
  // within it occurs.
  EXPECT_EQ(even, (std::set<float>{5, 6, 7, 8}));
  EXPECT_EQ(odd, (std::set<float>{-9, -8, -7, -6}));
}

TEST_F(AlbumPathLayoutTest, ReflectingTwiceRestoresATurnAndOutsideChangesNothing) {
  StartService();
  MakeStack();
  float before[AlbumPathLayout::kTurnCount];
  std::copy(std::begin(layout_->m_ZRotations), std::end(layout_->m_ZRotations), before);
  layout_->ReflectItemZRotation(4);
  EXPECT_EQ(layout_->m_ZRotations[4], -before[4]);
  layout_->ReflectItemZRotation(4);
  for (int index : {99, -1, 1000}) layout_->ReflectItemZRotation(index);
  // Compares the whole array, so a write to a neighbouring turn would be noticed too.
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(layout_->m_ZRotations)));
}

TEST_F(AlbumPathLayoutTest, ScrollFractionsAreOfTheMaximum) {
  StartService();
  layout_.reset(new AlbumPathLayout);
  // Without a list there is nothing to scroll: fraction 0.
  EXPECT_EQ(layout_->GetScrollFraction(), Vector3F{});
  list_ = std::make_unique<dravik::ItemList>();
  for (int i = 0; i < 5; ++i) list_->AddItem(new dravik::ListItem);
  list_->SetLayout(layout_.get());
  // The last of five items can reach the head, so the maximum is (5 - 1) * 100 = 400. Offset 100
  // is then the fraction 0.25, and the fraction 0.5 is offset 200, which puts item 2 at the head.
  ASSERT_EQ(layout_->GetMaxScrollOffset(), (Vector3F{0, 400, 0}));
  layout_->SetScrollOffset({0, 100, 0});
  EXPECT_EQ(layout_->GetScrollFraction(), (Vector3F{0, 0.25f, 0}));
  // Through the layout interface, as the engine calls it.
  static_cast<dravik::ILayout*>(layout_.get())->SetScrollFraction({0, 0.5f, 0});
  EXPECT_EQ(layout_->GetScrollOffset(), (Vector3F{0, 200, 0}));
  EXPECT_EQ(list_->GetHeadIndex(), 2);
}

TEST_F(AlbumPathLayoutTest, TheVisibleRangeWidensBy200InY) {
  StartService();
  layout_.reset(new AlbumPathLayout);
  Vector3F first{1, 2, 3}, second{4, 5, 6};
  static_cast<dravik::IListLayout*>(layout_.get())->InflateVisibleRange(first, second);
  // Both corners are changed in place: the first moves down from 2 to -198, the second up from 5
  // to 205, and x and z stay.
  EXPECT_EQ(first, (Vector3F{1, -198, 3}));
  EXPECT_EQ(second, (Vector3F{4, 205, 6}));
}

// Calls the update directly on a node with nothing but a shadow, so no engine pass or list is
// involved. The alpha is read before the node goes out of scope.
int ShadowAlphaFor(AlbumPathLayout& layout, short angle) {
  dravik::Node node;
  auto* shadow = new dravik::GLESSprite2D(u"edgeShadowSprit");
  node.AddChild(shadow);
  node.SetAngle(angle);
  layout.UpdateItemVisual(nullptr, &node);
  return shadow->GetAlpha();
}

TEST_F(AlbumPathLayoutTest, TheEdgeShadowDarkensAsTheItemTiltsBack) {
  StartService();
  layout_.reset(new AlbumPathLayout);
  for (int a = -1; a >= -180; --a) {
    // Integer division cuts toward zero, so the alpha rises in steps: -2 gives -160 / 180 = 0 and
    // stays at 20, -3 gives -240 / 180 = -1 and reaches 21. The shift by 16 puts the whole number
    // into 16.16 fixed point.
    const int expected = 20 - (a * 80 / 180);
    EXPECT_EQ(ShadowAlphaFor(*layout_, static_cast<short>(a)), expected << 16) << a;
  }
  struct Case {
    short angle;
    int alpha;
  };
  // Beyond -180 the alpha stays at 100, and at zero or positive angles at 20. The extreme values
  // are the limits of a short, where a formula without bounds would run far outside that range.
  for (Case c : {Case{-1, 20}, Case{-2, 20}, Case{-3, 21}, Case{-90, 60}, Case{-179, 99}, Case{-180, 100},
                 Case{-181, 100}, Case{-32768, 100}, Case{0, 20}, Case{45, 20}, Case{32767, 20}})
    EXPECT_EQ(ShadowAlphaFor(*layout_, c.angle), c.alpha << 16) << c.angle;
}

TEST_F(AlbumPathLayoutTest, TheEngineUpdatesEachItemsShadowAndSprites) {
  StartService();
  MakeStack();
  // Tilted items (-93 about x) have the darker shadow and multi-sampled boards;
  // the head lies flat.
  EXPECT_EQ(Sprite(0, u"edgeShadowSprit")->GetAlpha(), 20 << 16);
  EXPECT_EQ(Sprite(2, u"edgeShadowSprit")->GetAlpha(), (20 - (-93 * 80 / 180)) << 16);
  // The angle that the shadow and the sampling work from is the item's turn about x as the layout
  // set it.
  EXPECT_EQ(Item(2)->GetAngle(), -93);
  EXPECT_FALSE(Sprite(0, u"WhiteBoard")->GetMultiSampling());
  EXPECT_TRUE(Sprite(2, u"WhiteBoard")->GetMultiSampling());
  EXPECT_EQ(Sprite(2, u"WhiteBoard")->MultiSamplingOffsetY.GetAnnounced(), 249);

  // Scrolled on: the old head now stands off the stack, upright.
  ScrollToHead(1);
  EXPECT_EQ(Item(0)->GetRotation(), (Vector3F{0, -90, 0}));
  // Item 1 was tilted until now, so its shadow and sampling must be set back as it becomes the
  // head; an update that only ever switched them on would fail here.
  EXPECT_EQ(Sprite(1, u"edgeShadowSprit")->GetAlpha(), 20 << 16);
  EXPECT_FALSE(Sprite(1, u"WhiteBoard")->GetMultiSampling());
}

TEST_F(AlbumPathLayoutTest, AMissingOrForeignShadowIsSkippedAndMultiSamplingStillRuns) {
  StartService();
  layout_.reset(new AlbumPathLayout);
  dravik::Node node;
  node.SetAngle(-40);
  // The name matches but the object is a plain node, so a lookup by name alone is not enough to
  // treat it as a sprite.
  node.AddChild(new dravik::Node(u"edgeShadowSprit"));  // no sprite
  auto* board = new dravik::GLESSprite2D(u"WhiteBoard");
  node.AddChild(board);
  layout_->UpdateItemVisual(nullptr, &node);
  EXPECT_EQ(WritesTo(*board), (Writes{"on", "x 183", "y 249"}));

  // The second case has no shadow at all. In both, the missing shadow must not end the update
  // early, as the board is handled after it.
  dravik::Node bare;
  bare.SetAngle(-40);
  auto* bareBoard = new dravik::GLESSprite2D(u"WhiteBoard");
  bare.AddChild(bareBoard);
  layout_->UpdateItemVisual(nullptr, &bare);
  EXPECT_EQ(WritesTo(*bareBoard), (Writes{"on", "x 183", "y 249"}));
}

}  // namespace
