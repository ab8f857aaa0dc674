// Multi-sampling of a photo item's sprites and of the time-slot component: which
// sprites are switched, with which values, in which order.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "host/dravik/Component.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/IListItem.h"
#include "host/dravik/TypeHash.h"
#include "layout/sprite_records.h"
#include "platform/system_metrics.h"
#include "service/EngineTypeNames.h"
#include "service/Vistorel.h"
#include "binding_runtime/SwigRuntime.h"

namespace {

using dravik::GLESSprite2D;

GLESSprite2D* AddSprite(dravik::Node& node, LPCWSTR name, bool visible = true, int width = 0, int height = 0) {
  auto* sprite = new GLESSprite2D(name);
  sprite->SetVisible(visible);
  sprite->SetWidth(width);
  sprite->SetHeight(height);
  node.AddChild(sprite);
  return sprite;
}

// A photo item's node: the photo's sprites, and a plain asset that is no sprite.
struct PhotoItem {
  // The angle's sign picks the branch under test: negative is tilted, zero or more is upright.
  // Without a board the board pointer stays null, so such a test must not look at it.
  explicit PhotoItem(short angle, bool boardVisible = true, bool withBoard = true) {
    node.SetAngle(angle);
    if (withBoard) board = AddSprite(node, u"WhiteBoard", boardVisible);
    video = AddSprite(node, u"videoBKSprit");
    // 256 by 128 makes the picture wider than tall, which decides the axis that gets the smaller
    // offset.
    picture = AddSprite(node, u"TmpPic", true, 256, 128);
  }
  dravik::Node node;
  GLESSprite2D* board = nullptr;
  GLESSprite2D* video = nullptr;
  GLESSprite2D* picture = nullptr;
};

class MultiSamplingTest : public ::testing::Test {
 protected:
  // Every case here runs on a 480 x 800 panel; the HVGA cases run in a child.
  void SetUp() override { platform::SetScreenSize(480, 800); }
};

// The expected numbers follow hash * 33 + unit from a start of 5381: "a" gives 5381 * 33 + 97 =
// 177670. Null and the empty name give 0, not the start value. The engine's own hash must agree,
// because IsGLESSprite2D compares against hashes the engine stored.
TEST(HashNameTest, FollowsTheRuleAndAgreesWithTheEngine) {
  EXPECT_EQ(HashName(nullptr), 0u);
  EXPECT_EQ(HashName(u""), 0u);
  EXPECT_EQ(HashName(u"a"), 177670u);
  EXPECT_EQ(HashName(u"abc"), 193485963u);
  for (LPCWSTR name : {u"GLESSprite2D", u"Node", u"Component", u"MovieClip", u"an unusually long type name \u00e9\u4e2d"})
    EXPECT_EQ(HashName(name), dravik::HashTypeName(name));
}

// A component's clip and a list item are scene objects too, yet neither may pass as a sprite; null
// is answered with false.
TEST(HashNameTest, OnlySpritesAreGLESSprite2D) {
  GLESSprite2D sprite;
  dravik::Node node;
  dravik::Component component;
  dravik::ListItem item;
  EXPECT_TRUE(IsGLESSprite2D(&sprite));
  EXPECT_FALSE(IsGLESSprite2D(&node));
  EXPECT_FALSE(IsGLESSprite2D(&component));
  EXPECT_FALSE(IsGLESSprite2D(component.GetComponentClip()));
  EXPECT_FALSE(IsGLESSprite2D(&item));
  EXPECT_FALSE(IsGLESSprite2D(nullptr));
}

// A scene object whose type-hash array holds what a test puts in it.
class BareObject : public dravik::SceneObject {
 public:
  explicit BareObject(std::initializer_list<LPCWSTR> extraNames) {
    for (LPCWSTR name : extraNames) AddTypeName(name);
  }
};

TEST(HashNameTest, TheSpriteTestSearchesTheWholeAscendingArray) {
  // Hashes above and below that of "GLESSprite2D" around it.
  BareObject around({u"zzzzzzzz", u"GLESSprite2D", u"a", u"b"});
  EXPECT_TRUE(IsGLESSprite2D(&around));
  // "GLESSprite2E" differs from the sought name in its last unit only, so its hash is just one
  // higher. A search that settles for the nearest entry would wrongly accept it.
  BareObject without({u"zzzzzzzz", u"GLESSprite2E", u"a"});
  EXPECT_FALSE(IsGLESSprite2D(&without));
}

TEST(MultiSamplingConstantsTest, TheFloatsGiveTheirFixedValues) {
  struct Case {
    std::uint32_t bits;
    std::int32_t fixed;
  };
  for (Case c : {Case{0x3B378034u, 183}, Case{0x3B79096Cu, 249}, Case{0x3BFF9724u, 511}, Case{0x3B83126Fu, 262},
                 Case{0x3B03126Fu, 131}, Case{0x3E4CCCCDu, 13107}})
    EXPECT_EQ(FloatToFixed(std::bit_cast<float>(c.bits)), c.fixed) << std::hex << c.bits;
}

// The lists compare order as well as values: a sprite is switched on first, then gets x, then y.
TEST_F(MultiSamplingTest, ATiltedPhotoSwitchesItsSpritesOnWithTheirOffsets) {
  PhotoItem item(-5);
  ZAVVistorel::PhotoItemMultiSampling(&item.node);
  EXPECT_EQ(WritesTo(*item.board), (Writes{"on", "x 183", "y 249"}));
  // A visible board leaves the video backdrop alone.
  EXPECT_EQ(WritesTo(*item.video), Writes{});
  // Wider than tall: the smaller offset goes to x.
  EXPECT_EQ(WritesTo(*item.picture), (Writes{"on", "x 131", "y 262"}));
  EXPECT_TRUE(item.board->GetMultiSampling());
  EXPECT_EQ(item.board->MultiSamplingOffsetY.GetAnnounced(), 249);
}

// Equal sides count as not wider, so a square picture takes the same offsets as a tall one.
TEST_F(MultiSamplingTest, ATallPictureTakesTheSmallerOffsetInY) {
  PhotoItem item(-1);
  item.picture->SetWidth(128);
  item.picture->SetHeight(128);  // not wider
  item.picture->ClearRecords();
  ZAVVistorel::PhotoItemMultiSampling(&item.node);
  EXPECT_EQ(WritesTo(*item.picture), (Writes{"on", "x 262", "y 131"}));
}

// Zero and positive angles, up to the largest short, get a single "off" and no offsets. The video
// backdrop gets not even that, since the visible board takes its place.
TEST_F(MultiSamplingTest, AnUprightPhotoOnlySwitchesOff) {
  for (short angle : {0, 1, 90, 32767}) {
    PhotoItem item(angle);
    ZAVVistorel::PhotoItemMultiSampling(&item.node);
    EXPECT_EQ(WritesTo(*item.board), Writes{"off"}) << angle;
    EXPECT_EQ(WritesTo(*item.video), Writes{}) << angle;
    EXPECT_EQ(WritesTo(*item.picture), Writes{"off"}) << angle;
  }
}

// The backdrop stands in for a board that exists but is hidden. It shares the board's x offset of
// 183 but takes 262 in y where the board takes 249. The picture is handled the same way whichever
// of the two is used.
TEST_F(MultiSamplingTest, AHiddenBoardHandsOverToTheVideoBackdrop) {
  PhotoItem tilted(-5, /*boardVisible=*/false);
  ZAVVistorel::PhotoItemMultiSampling(&tilted.node);
  EXPECT_EQ(WritesTo(*tilted.board), Writes{});
  EXPECT_EQ(WritesTo(*tilted.video), (Writes{"on", "x 183", "y 262"}));
  EXPECT_EQ(WritesTo(*tilted.picture), (Writes{"on", "x 131", "y 262"}));

  PhotoItem upright(0, /*boardVisible=*/false);
  ZAVVistorel::PhotoItemMultiSampling(&upright.node);
  EXPECT_EQ(WritesTo(*upright.board), Writes{});
  EXPECT_EQ(WritesTo(*upright.video), Writes{"off"});

  // With board and backdrop both hidden, neither is written to.
  PhotoItem hiddenVideo(-5, /*boardVisible=*/false);
  hiddenVideo.video->SetVisible(false);
  ZAVVistorel::PhotoItemMultiSampling(&hiddenVideo.node);
  EXPECT_EQ(WritesTo(*hiddenVideo.video), Writes{});
}

// A missing board is not the same as a hidden one: the backdrop stays untouched although it is
// visible, while the picture is still switched.
TEST_F(MultiSamplingTest, WithoutABoardTheVideoBackdropIsNeverTouched) {
  PhotoItem item(-5, true, /*withBoard=*/false);
  ZAVVistorel::PhotoItemMultiSampling(&item.node);
  EXPECT_EQ(WritesTo(*item.video), Writes{});
  EXPECT_EQ(WritesTo(*item.picture), (Writes{"on", "x 131", "y 262"}));
}

// The lookup goes by name, so the type has to be checked before the asset is used as a sprite. A
// plain node called "WhiteBoard" gives the same result as no board at all. The last call shows
// that a null node is accepted.
TEST_F(MultiSamplingTest, AnAssetThatIsNoSpriteCountsAsMissing) {
  dravik::Node node;
  node.SetAngle(-5);
  node.AddChild(new dravik::Node(u"WhiteBoard"));  // a node of that name, no sprite
  GLESSprite2D* video = AddSprite(node, u"videoBKSprit");
  ZAVVistorel::PhotoItemMultiSampling(&node);
  EXPECT_EQ(WritesTo(*video), Writes{});
  ZAVVistorel::PhotoItemMultiSampling(nullptr);
}

// The time-slot component: its clip holds the frame and the touch panel.
struct TimeSlot {
  // The frame's width and height decide which scale of the component counts: X when it is wider
  // than tall, otherwise Y.
  TimeSlot(int frameWidth, int frameHeight, bool withTouch = true) {
    frame = new GLESSprite2D(u"WhiteFrame");
    frame->SetWidth(frameWidth);
    frame->SetHeight(frameHeight);
    component.GetComponentClip()->AddChild(frame);
    if (withTouch) {
      touch = new GLESSprite2D(u"TouchPanel");
      component.GetComponentClip()->AddChild(touch);
    }
  }
  dravik::Component component;
  GLESSprite2D* frame;
  GLESSprite2D* touch = nullptr;
};

// The weight is 0.2 divided by the scale along the longer side: 0.2 / 0.5 = 0.4, which is 26214 in
// fixed point. Here the weight is written before the offsets, and the touch panel takes the
// smaller offset in x.
TEST_F(MultiSamplingTest, AWideSlotScaledDownGetsOneWeightForBoth) {
  TimeSlot slot(200, 100);
  slot.component.SetScaleX(32768);  // 0.5
  slot.component.SetScaleY(0x10000);
  ZAVVistorel::TimeSlotMultiSampling(&slot.component);
  EXPECT_EQ(WritesTo(*slot.frame), (Writes{"on", "weight 26214", "x 262", "y 262"}));
  EXPECT_EQ(WritesTo(*slot.touch), (Writes{"on", "weight 26214", "x 131", "y 262"}));
}

// Y is the deciding scale now. The frame keeps 0.4, but the touch panel gets 22282, which is 0.34,
// and its smaller offset moves to y.
TEST_F(MultiSamplingTest, ATallSlotScaledDownWeighsItsSpritesApart) {
  TimeSlot slot(100, 200);
  slot.component.SetScaleX(0x10000);
  slot.component.SetScaleY(32768);
  ZAVVistorel::TimeSlotMultiSampling(&slot.component);
  EXPECT_EQ(WritesTo(*slot.frame), (Writes{"on", "weight 26214", "x 262", "y 262"}));
  EXPECT_EQ(WritesTo(*slot.touch), (Writes{"on", "weight 22282", "x 262", "y 131"}));
}

// 52428 / 65536 = 0.79998779 lies just below 0.8 and switches on; 52429 / 65536 = 0.80000305 lies
// just above and switches off. These are neighbouring fixed values, so the border cannot shift by
// one step unnoticed.
TEST_F(MultiSamplingTest, TheThresholdIsTheSinglePrecisionPointEight) {
  struct Case {
    LONG scale;
    Writes frame;
  };
  const Case cases[] = {
      {52428, {"on", "weight 16384", "x 262", "y 262"}},  // 0.2 / 0.79998779 = 0.25000381
      {52429, {"off"}},
      {0x10000, {"off"}},
      {0, {"on", "weight 0", "x 262", "y 262"}},  // 0.2 / 0 is infinite, which gives 0
  };
  for (const Case& c : cases) {
    for (bool wider : {true, false}) {
      // Only the scale along the longer side is set: X for 300 by 100, Y for 100 by 300.
      TimeSlot slot(wider ? 300 : 100, wider ? 100 : 300);
      (wider ? slot.component.SetScaleX(c.scale) : slot.component.SetScaleY(c.scale));
      ZAVVistorel::TimeSlotMultiSampling(&slot.component);
      Writes expected = c.frame;
      EXPECT_EQ(WritesTo(*slot.frame), expected) << c.scale << (wider ? " wide" : " tall");
      ASSERT_FALSE(WritesTo(*slot.touch).empty());
      // Only on or off is compared for the touch panel, because its weight and offsets depend on
      // the slot's shape while the frame's do not. The assertion before it keeps index 0 valid.
      EXPECT_EQ(WritesTo(*slot.touch)[0], expected[0]) << c.scale;
    }
  }
}

// The scales used here are low enough to switch a complete slot on, so an empty record means that
// the missing sprite stopped the routine before its first write.
TEST_F(MultiSamplingTest, ASlotWithoutBothSpritesIsLeftAlone) {
  TimeSlot noTouch(300, 100, /*withTouch=*/false);
  noTouch.component.SetScaleX(32768);
  ZAVVistorel::TimeSlotMultiSampling(&noTouch.component);
  EXPECT_EQ(WritesTo(*noTouch.frame), Writes{});

  dravik::Component noFrame;
  auto* touch = new GLESSprite2D(u"TouchPanel");
  noFrame.GetComponentClip()->AddChild(touch);
  noFrame.SetScaleX(32768);
  noFrame.SetScaleY(32768);
  ZAVVistorel::TimeSlotMultiSampling(&noFrame);
  EXPECT_EQ(WritesTo(*touch), Writes{});

  // Sprites on the component itself, not in its clip, are not the slot's.
  dravik::Component outside;
  outside.AddChild(new GLESSprite2D(u"WhiteFrame"));
  auto* outsideTouch = new GLESSprite2D(u"TouchPanel");
  outside.AddChild(outsideTouch);
  outside.SetScaleY(0);
  ZAVVistorel::TimeSlotMultiSampling(&outside);
  EXPECT_EQ(WritesTo(*outsideTouch), Writes{});
  ZAVVistorel::TimeSlotMultiSampling(nullptr);
}

// On an HVGA panel the board and the picture also get the HVGA weight.
[[noreturn]] void ReportHvgaPhoto() {
  // The size is set before the routine runs, and only in the child process, so the tests that rely
  // on 480 x 800 never see it.
  platform::SetScreenSize(320, 480);
  PhotoItem item(-90);
  ZAVVistorel::PhotoItemMultiSampling(&item.node);
  std::string line = "board";
  for (const auto& w : WritesTo(*item.board)) line += " [" + w + "]";
  line += " picture";
  for (const auto& w : WritesTo(*item.picture)) line += " [" + w + "]";
  // EXPECT_EXIT matches its pattern against the child's stderr, so the report has to go there and
  // not to stdout.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::exit(0);
}

TEST(MultiSamplingHvgaTest, TheHvgaPanelHasItsOwnOffsetsAndWeight) {
  // In this style the child starts the test binary afresh and runs just this test, instead of
  // going on from a fork of the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The board's y offset becomes 511 in place of 249, and the picture gets 262 on both axes
  // although it is wider than tall. The weight of 13107, which is 0.2, comes after the offsets,
  // unlike in the time slot. The brackets are escaped because the text is a regular expression.
  EXPECT_EXIT(ReportHvgaPhoto(), ::testing::ExitedWithCode(0),
              "board \\[on\\] \\[x 183\\] \\[y 511\\] \\[weight 13107\\] "
              "picture \\[on\\] \\[x 262\\] \\[y 262\\] \\[weight 13107\\]");
}

}  // namespace
