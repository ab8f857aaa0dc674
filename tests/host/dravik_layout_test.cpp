// The engine's layouts and its item list: the layout operations' places in the
// table, tile and path layouts, and a list laid out, scrolled and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/dravik/ItemList.h"
#include "host/dravik/PathLayout.h"

namespace {

using namespace dravik;

// The table slot of a virtual operation, from its member pointer (Itanium C++ ABI:
// one plus the slot's byte offset).
template <class Member>
std::ptrdiff_t SlotOf(Member member) {
  // Mirrors the two words of a member pointer to a function. The language allows no cast from one
  // to a number, so the bytes are copied over.
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw;
  // Stops the build on a compiler whose member pointers have another size, where the copy would
  // make no sense.
  static_assert(sizeof member == sizeof raw);
  std::memcpy(&raw, &member, sizeof raw);
  // An odd first word marks a virtual function. The check records a failure but does not stop, so
  // the slot returned after one has no meaning.
  EXPECT_EQ(raw.pointer % 2, 1u) << "not a virtual operation";
  // With 8-byte pointers a first word of 17 means byte offset 16, which is slot 2.
  return static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
}

// The slots are compared with each other and not with fixed numbers. Operations put in front of
// the group do no harm, while one inserted or moved within a checked run fails the test.
TEST(DravikLayoutTableTest, TheLayoutOperationsStandInTheirOrder) {
  const std::ptrdiff_t disable = SlotOf(&PathLayout::SetDisableVirtualization);
  EXPECT_EQ(SlotOf(&PathLayout::GetScrollFraction), disable + 1);
  EXPECT_EQ(SlotOf(&PathLayout::SetScrollFraction), disable + 2);
  // The destructor's two entries (complete and deleting) come next.
  EXPECT_EQ(SlotOf(&PathLayout::GetScrollPos), disable + 5);
  const std::ptrdiff_t requiresLayout = SlotOf(&PathLayout::RequiresLayout);
  const std::ptrdiff_t next[] = {
      SlotOf(&PathLayout::InflateVisibleRange), SlotOf(&PathLayout::CalculateVisibleIndices),
      SlotOf(&PathLayout::GetItemPosition),     SlotOf(&PathLayout::GetItemOpacity),
      SlotOf(&PathLayout::GetItemScale),        SlotOf(&PathLayout::GetItemRotation),
      SlotOf(&PathLayout::NotifyPathChanged),   SlotOf(&PathLayout::UpdateItemVisual),
  };
  for (std::size_t i = 0; i < std::size(next); ++i) EXPECT_EQ(next[i], requiresLayout + 1 + static_cast<std::ptrdiff_t>(i)) << i;
  // Only the order is required here: other operations may stand between GetScrollPos and
  // RequiresLayout.
  EXPECT_GT(requiresLayout, disable + 5);
}

// Each pointer is turned into void* after its cast, since comparing typed pointers would adjust
// them and hide a difference. The callback base lies at another address, so reaching it takes a
// real cast and not a reinterpreted pointer.
TEST(DravikLayoutTableTest, APathLayoutIsEveryLayoutInterfaceAtOneAddress) {
  PathLayout layout;
  EXPECT_EQ(static_cast<void*>(static_cast<ILayout*>(&layout)), static_cast<void*>(&layout));
  EXPECT_EQ(static_cast<void*>(static_cast<IListLayout*>(&layout)), static_cast<void*>(&layout));
  EXPECT_EQ(static_cast<void*>(static_cast<TileLayout*>(&layout)), static_cast<void*>(&layout));
  EXPECT_NE(static_cast<void*>(static_cast<RealizedItemCallback*>(&layout)), static_cast<void*>(&layout));
}

// A list of `count` items laid out by `layout`.
ItemList* MakeList(int count, TileLayout* layout) {
  // The caller owns the list returned, and the list owns the items added to it. The layout stays
  // with the caller and is set last, when all the items are in.
  auto* list = new ItemList;
  // The label ends in the last digit of the index, so labels repeat after ten items: item 12 is
  // "item2" again.
  for (int i = 0; i < count; ++i) list->AddItem(new ListItem((u"item" + std::u16string(1, u'0' + i % 10)).c_str()));
  list->SetLayout(layout);
  return list;
}

TEST(DravikItemListTest, ATileLayoutStacksTheItemsAndScrollsThem) {
  TileLayout layout;
  layout.SetViewportSize({480, 250, 0});
  std::unique_ptr<ItemList> list(MakeList(10, &layout));
  EXPECT_EQ(list->GetItem(3)->GetItemIndex(), 3);
  // Both refusals must leave the list as it was, with its count still 10. An item taken twice
  // would have two places in the list.
  EXPECT_FALSE(list->AddItem(list->GetItem(3)));  // owned already
  EXPECT_FALSE(list->AddItem(nullptr));
  EXPECT_EQ(list->GetItemCount(), 10);
  // Tiles are 100 high, and the last one can be scrolled up to the top of the view: 9 * 100 = 900.
  // The view's height of 250 is not taken off.
  EXPECT_EQ(layout.GetMaxScrollOffset(), (Vector3F{0, 900, 0}));
  // Tiles 0 to 2 are in a view of 250 from offset 0.
  EXPECT_EQ(list->GetFirstRealized(), 0);
  EXPECT_EQ(list->GetLastRealized(), 2);
  EXPECT_TRUE(list->GetItem(2)->GetVisible());
  EXPECT_FALSE(list->GetItem(3)->GetVisible());
  EXPECT_EQ(list->GetItem(2)->GetPosition(), (Vector3F{0, 200, 0}));

  // The head is the tile at the top edge, 420 / 100 = 4. The view covers 420 to 670 and so touches
  // tiles 4 to 6. Positions are relative to the view: tile 5 stands at 500 - 420 = 80.
  layout.SetScrollOffset({0, 420, 0});
  EXPECT_EQ(list->GetHeadIndex(), 4);
  EXPECT_EQ(layout.GetHeadIndex(), 4);
  EXPECT_EQ(list->GetFirstRealized(), 4);
  EXPECT_EQ(list->GetLastRealized(), 6);
  EXPECT_FALSE(list->GetItem(2)->GetVisible());
  EXPECT_EQ(list->GetItem(5)->GetPosition(), (Vector3F{0, 80, 0}));
  EXPECT_EQ(layout.GetScrollFraction().y, 420.0f / 900.0f);

  // Past the end is kept at the maximum; fractions scale the maximum.
  layout.SetScrollOffset({-5, 5000, 3});
  // The list scrolls along y only. The maximum for x and z is 0, so -5 and 3 both end up as 0.
  EXPECT_EQ(layout.GetScrollOffset(), (Vector3F{0, 900, 0}));
  EXPECT_EQ(list->GetHeadIndex(), 9);
  layout.SetScrollFraction({0, 0.5f, 0});
  EXPECT_EQ(layout.GetScrollOffset(), (Vector3F{0, 450, 0}));
  EXPECT_EQ(layout.GetScrollFraction(), (Vector3F{0, 0.5f, 0}));
}

TEST(DravikItemListTest, WithoutVirtualizationEveryItemIsLaidOut) {
  TileLayout layout;
  layout.SetViewportSize({480, 100, 0});
  // Set before the list is built. A view of 100 would otherwise leave most of the six items
  // unrealized; here all are, down to the last at 5 * 100 = 500.
  layout.SetDisableVirtualization(true);
  std::unique_ptr<ItemList> list(MakeList(6, &layout));
  EXPECT_EQ(list->GetFirstRealized(), 0);
  EXPECT_EQ(list->GetLastRealized(), 5);
  EXPECT_EQ(list->GetItem(5)->GetPosition(), (Vector3F{0, 500, 0}));
}

TEST(DravikItemListTest, AnEmptyListHasHeadZeroAndNoScroll) {
  TileLayout layout;
  std::unique_ptr<ItemList> list(MakeList(0, &layout));
  EXPECT_EQ(list->GetHeadIndex(), 0);
  EXPECT_EQ(layout.GetMaxScrollOffset(), Vector3F{});
  // The maximum is zero here, so the fraction has to be given as zero and not worked out by
  // dividing.
  EXPECT_EQ(layout.GetScrollFraction(), Vector3F{});
  layout.SetScrollOffset({0, 100, 0});
  EXPECT_EQ(layout.GetScrollOffset(), Vector3F{});
  TileLayout alone;
  EXPECT_EQ(alone.GetHeadIndex(), 0);
}

TEST(DravikItemListTest, EitherSideMayGoFirst) {
  // Created with new so that it can be destroyed before the list, which a local declared ahead of
  // the list could not be.
  auto* layout = new PathLayout;
  std::unique_ptr<ItemList> list(MakeList(3, layout));
  EXPECT_EQ(layout->GetRealizedCount(), 3u);
  delete layout;
  // The layout takes itself out of the list when it ends. A pointer left behind would be followed
  // by the UpdateLayout below.
  EXPECT_EQ(list->GetLayout(), nullptr);
  list->UpdateLayout(true);  // nothing to ask

  PathLayout survivor;
  list->SetLayout(&survivor);
  EXPECT_EQ(survivor.GetItemList(), list.get());
  list.reset();
  // The other way round: a list that ends clears the layout's pointer to it and drops the realized
  // items, which are gone with the list.
  EXPECT_EQ(survivor.GetItemList(), nullptr);
  EXPECT_EQ(survivor.GetRealizedCount(), 0u);
}

TEST(DravikItemListTest, APathLayoutPlacesItemsAlongItsPathFromTheHead) {
  PathLayout layout;
  std::unique_ptr<ItemList> list(MakeList(8, &layout));
  layout.AddPathPoint({0, 10, 1}, 100);
  layout.AddPathPoint({0, 20, 2}, 50);
  layout.AddPathPoint({0, 30, 3}, 0);
  EXPECT_EQ(layout.GetPathPointCount(), 3u);
  // An offset of 200 makes item 2 the head, and it takes the first path point. Item 3 takes the
  // second and item 4 the third; item 6, past the end of the path, stays at the last point with
  // its opacity of 0.
  layout.SetScrollOffset({0, 200, 0});
  ASSERT_EQ(list->GetHeadIndex(), 2);
  EXPECT_EQ(list->GetItem(2)->GetPosition(), (Vector3F{0, 10, 1}));
  EXPECT_EQ(list->GetItem(3)->GetOpacity(), 50.0f);
  EXPECT_EQ(list->GetItem(6)->GetPosition(), (Vector3F{0, 30, 3}));
  EXPECT_EQ(list->GetItem(6)->GetOpacity(), 0.0f);
  // Before the head, the tile places stay; out of view, the item is hidden.
  EXPECT_EQ(layout.GetItemPosition(1), (Vector3F{0, -100, 0}));
  EXPECT_FALSE(list->GetItem(1)->GetVisible());
}

// A derived layout that answers by index and notes what the list asked.
class RecordingLayout : public PathLayout {
 public:
  // Widens the range by ten tiles on each side, so that a view of only 100 still realizes all four
  // items.
  void InflateVisibleRange(Vector3F& first, Vector3F& second) override {
    calls.push_back("inflate");
    first.y -= 1000;
    second.y += 1000;
  }
  Vector3F GetItemPosition(int index) override { return {1, static_cast<float>(index), 2}; }
  float GetItemOpacity(int index) override { return static_cast<float>(10 * index); }
  Vector3F GetItemScale(int index) override { return {0.5f, static_cast<float>(index), 1}; }
  Vector3F GetItemRotation(int index) override { return {static_cast<float>(-index), 0, 45}; }
  // Notes the node's angle at the moment of the call, which shows whether the rotation was applied
  // before this step.
  void UpdateItemVisual(IListItem* item, Node* node) override {
    calls.push_back("visual " + std::to_string(item->GetItemIndex()) + " angle " + std::to_string(node->GetAngle()));
  }
  // Reaches the base class's switch: at 0 the list no longer writes the layout's rotation to the
  // nodes.
  void SkipRotation() { m_ApplyRotation = 0; }
  std::vector<std::string> calls;
};

TEST(DravikItemListTest, TheListAppliesADerivedLayoutsAnswersToEachNode) {
  RecordingLayout layout;
  layout.SetViewportSize({480, 100, 0});
  std::unique_ptr<ItemList> list(MakeList(4, &layout));
  // The widened range takes in every item.
  ASSERT_EQ(list->GetLastRealized(), 3);
  for (int i = 0; i < 4; ++i) {
    ListItem* item = list->GetItem(i);
    EXPECT_EQ(item->GetPosition(), (Vector3F{1, static_cast<float>(i), 2}));
    EXPECT_EQ(item->GetOpacity(), 10.0f * i);
    // Scales are kept as 16.16 fixed point: 0.5 * 65536 = 32768, and a whole number i becomes i <<
    // 16.
    EXPECT_EQ(item->GetScaleX(), 32768);
    EXPECT_EQ(item->GetScaleY(), i << 16);
    EXPECT_EQ(item->GetRotation(), (Vector3F{static_cast<float>(-i), 0, 45}));
    // The angle is the x part of the rotation. The 45 in z is stored but does not show in it.
    EXPECT_EQ(item->GetAngle(), -i);
  }
  const std::vector<std::string> pass = {"inflate", "visual 0 angle 0", "visual 1 angle -1", "visual 2 angle -2",
                                         "visual 3 angle -3"};
  // Building the list may run more than one layout pass, so only the last five calls are compared.
  // This assertion keeps end() - 5 inside the vector.
  ASSERT_GE(layout.calls.size(), pass.size());
  EXPECT_EQ(std::vector<std::string>(layout.calls.end() - 5, layout.calls.end()), pass);

  layout.SkipRotation();
  // Cleared by hand so that the forced pass has something to spoil: with rotation still applied,
  // item 1 would be back at (-1, 0, 45).
  list->GetItem(1)->SetRotation({});
  list->UpdateLayout(true);
  EXPECT_EQ(list->GetItem(1)->GetRotation(), Vector3F{});
}

}  // namespace
