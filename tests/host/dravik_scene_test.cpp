// The engine's scene objects: type-name hash arrays, asset lookup under a node,
// components and their clips, sprite properties with their recorded order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/dravik/Component.h"
#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/IListItem.h"
#include "host/dravik/TypeHash.h"

namespace {

using namespace dravik;

// Copies the object's hash array, given as a start pointer and a count, into a vector, so the
// tests can sort-check it and search it with standard algorithms.
std::vector<DWORD> HashesOf(const SceneObject& object) {
  return {object.GetTypeHashes(), object.GetTypeHashes() + object.GetTypeHashCount()};
}

bool HasType(const SceneObject& object, LPCWSTR name) {
  // The binary search is only valid on ascending hashes. The order is therefore tested separately,
  // before this helper is relied on for each expected name.
  const auto hashes = HashesOf(object);
  return std::binary_search(hashes.begin(), hashes.end(), HashTypeName(name));
}

TEST(DravikTypeHashTest, FollowsTheNameHashRule) {
  EXPECT_EQ(HashTypeName(nullptr), 0u);
  // An empty name gives 0 like a null one, not the bare starting value 5381.
  EXPECT_EQ(HashTypeName(u""), 0u);
  // One step of the rule: 5381 * 33 + 97 = 177670. Going on with 'b' gives 5863208, and 'c' then
  // gives the 193485963 expected for "abc".
  EXPECT_EQ(HashTypeName(u"a"), 177670u);
  EXPECT_EQ(HashTypeName(u"abc"), 193485963u);
  // Long names wrap modulo 2^32 and lose the top bit.
  DWORD h = 5381;
  for (char16_t c : std::u16string(u"GLESSprite2D")) h = h * 33 + c;
  // Clearing the top bit once at the end is enough, since the low 31 bits of each product and sum
  // never depend on it.
  EXPECT_EQ(HashTypeName(u"GLESSprite2D"), h & 0x7FFFFFFFu);
  EXPECT_LT(HashTypeName(u"a much longer type name than any of the engine's"), 0x80000000u);
}

TEST(DravikTypeHashTest, EveryObjectListsItsTypeNamesAscending) {
  Node node;
  GLESSprite2D sprite;
  Component component;
  ListItem item;
  struct Case {
    const SceneObject* object;
    std::vector<LPCWSTR> names;
  };
  // The clip is borrowed from the component above, so the component has to outlive this table.
  // Each row lists the whole chain of names, from SceneObject down to the object's own class.
  const Case cases[] = {
      {&node, {u"SceneObject", u"Asset", u"Node"}},
      {&sprite, {u"SceneObject", u"Asset", u"GLESSprite2D"}},
      {&component, {u"SceneObject", u"Asset", u"Node", u"Component"}},
      {component.GetComponentClip(), {u"SceneObject", u"Asset", u"Node", u"MovieClip"}},
      {&item, {u"SceneObject", u"Asset", u"Node", u"ListItem"}},
  };
  for (const Case& c : cases) {
    const auto hashes = HashesOf(*c.object);
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    // The equal count makes the name checks below exact: with every listed name found, there is no
    // room for an extra type in the array.
    ASSERT_EQ(hashes.size(), c.names.size());
    for (LPCWSTR name : c.names) EXPECT_TRUE(HasType(*c.object, name));
  }
  EXPECT_FALSE(HasType(node, u"GLESSprite2D"));
  // Holding a MovieClip does not make the component one. The clip is a separate object with its
  // own hash array.
  EXPECT_FALSE(HasType(component, u"MovieClip"));
}

TEST(DravikSceneTest, AssetsAreFoundByNameUnderTheNode) {
  Node node(u"photo");
  auto* board = new GLESSprite2D(u"WhiteBoard");
  auto* inner = new Node(u"frame");
  auto* deep = new GLESSprite2D(u"TmpPic");
  // The tree is photo, then WhiteBoard and frame, with TmpPic below frame. The test keeps plain
  // pointers to compare with and never deletes what it has handed to AddChild.
  inner->AddChild(deep);
  node.AddChild(board);
  node.AddChild(inner);

  Asset* found = nullptr;
  EXPECT_TRUE(node.GetAssetScope()->FindAsset(u"WhiteBoard", &found));
  EXPECT_EQ(found, board);
  // TmpPic sits two levels below the node, so the search has to go past the direct children.
  EXPECT_TRUE(node.GetAssetScope()->FindAsset(u"TmpPic", &found));
  EXPECT_EQ(found, deep);
  EXPECT_TRUE(node.GetAssetScope()->FindAsset(u"frame", &found));
  EXPECT_EQ(found, inner);
  // Names are exact; the node itself is not under itself.
  EXPECT_FALSE(node.GetAssetScope()->FindAsset(u"whiteboard", &found));
  // A failed search also clears the result. It still pointed at the frame from the search before,
  // so a caller cannot take that old hit for a new one.
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(node.GetAssetScope()->FindAsset(u"photo", &found));
  EXPECT_FALSE(node.GetAssetScope()->FindAsset(nullptr, &found));
  EXPECT_FALSE(Node().GetAssetScope()->FindAsset(u"WhiteBoard", &found));
}

TEST(DravikSceneTest, ADirectChildWinsOverADeeperAssetOfTheSameName) {
  Node node;
  auto* inner = new Node(u"inner");
  inner->AddChild(new GLESSprite2D(u"edgeShadowSprit"));
  // The branch holding the deeper sprite is added first. A plain depth-first walk in insertion
  // order would return that one, so the expected result needs the direct children compared before
  // any descent.
  node.AddChild(inner);
  auto* direct = new GLESSprite2D(u"edgeShadowSprit");
  node.AddChild(direct);
  Asset* found = nullptr;
  ASSERT_TRUE(node.GetAssetScope()->FindAsset(u"edgeShadowSprit", &found));
  EXPECT_EQ(found, direct);
}

TEST(DravikSceneTest, AnAssetHasOneOwnerAndTheSceneNoLoop) {
  Node root(u"root");
  auto* child = new Node(u"child");
  auto* grandchild = new Node(u"grandchild");
  ASSERT_TRUE(root.AddChild(child));
  ASSERT_TRUE(child->AddChild(grandchild));
  EXPECT_EQ(grandchild->GetParent(), child);
  EXPECT_FALSE(root.AddChild(grandchild));   // owned already
  // The root has no parent, so the one-owner rule alone would accept it here. Only a walk up from
  // the grandchild through child to root finds the loop.
  EXPECT_FALSE(grandchild->AddChild(&root));  // an ancestor
  EXPECT_FALSE(child->AddChild(child));
  EXPECT_FALSE(root.AddChild(nullptr));
  // The refused calls must leave the tree as it was: one child under root, one under child, none
  // under grandchild.
  EXPECT_EQ(root.GetChildCount(), 1u);
  EXPECT_EQ(child->GetChildCount(), 1u);
  EXPECT_EQ(grandchild->GetChildCount(), 0u);

  Component component;
  Node other;
  EXPECT_FALSE(other.AddChild(component.GetComponentClip()));
  // The component was never added to anything, so this refusal depends on the clip knowing the
  // component as its ancestor.
  EXPECT_FALSE(component.GetComponentClip()->AddChild(&component));
}

TEST(DravikSceneTest, AComponentHasAClipOfItsOwnWithItsAssets) {
  Component component(u"timeSlot");
  ASSERT_NE(component.GetComponentClip(), nullptr);
  component.GetComponentClip()->AddChild(new GLESSprite2D(u"WhiteFrame"));
  Asset* found = nullptr;
  EXPECT_TRUE(component.GetComponentClip()->GetAssetScope()->FindAsset(u"WhiteFrame", &found));
  // Scales are 16.16 fixed point: 0x10000 is 1.0, 32768 is 0.5, and 52429 is 0.8 rounded to the
  // nearest 1/65536.
  EXPECT_EQ(component.GetScaleX(), 0x10000);
  component.SetScaleX(32768);
  component.SetScaleY(52429);
  EXPECT_EQ(component.GetScaleX(), 32768);
  EXPECT_EQ(component.GetScaleY(), 52429);
}

TEST(DravikSceneTest, ANodesAngleFollowsItsRotationAboutX) {
  Node node;
  EXPECT_EQ(node.GetAngle(), 0);
  node.SetRotation({-93.0f, 20.0f, 0.0f});
  EXPECT_EQ(node.GetAngle(), -93);
  // The fraction is cut toward zero, so -0.5 gives 0 where rounding down would give -1. The other
  // two axes have no influence.
  node.SetRotation({-0.5f, 0.0f, 7.0f});
  EXPECT_EQ(node.GetAngle(), 0);
  // A rotation too large for the angle reads as 0 instead of a wrapped or clamped number.
  node.SetRotation({1e9f, 0.0f, 0.0f});
  EXPECT_EQ(node.GetAngle(), 0);
  node.SetAngle(-32768);
  EXPECT_EQ(node.GetAngle(), -32768);
}

TEST(DravikSceneTest, SpritesRecordEverySetWriteAndAnnouncementInOrder) {
  GLESSprite2D sprite(u"s");
  sprite.SetWidth(200);
  sprite.SetHeight(100);
  sprite.SetMultiSampling(true);
  // Write stores the value and NotifyChanged announces it. They are separate steps with separate
  // records, unlike the Set calls, which leave a single record each.
  sprite.MultiSamplingOffsetX.Write(183);
  sprite.MultiSamplingOffsetX.NotifyChanged(183);
  sprite.MultiSamplingWeight.Write(13107);
  sprite.SetAlpha(60 << 16);

  EXPECT_EQ(sprite.GetWidth(), 200);
  EXPECT_TRUE(sprite.GetMultiSampling());
  EXPECT_EQ(sprite.GetAlpha(), 60 << 16);
  EXPECT_EQ(sprite.MultiSamplingOffsetX.GetAnnounced(), 183);
  // Written but not announced: the sprite does not draw with it yet.
  EXPECT_EQ(sprite.MultiSamplingWeight.Get(), 13107);
  EXPECT_EQ(sprite.MultiSamplingWeight.GetAnnounced(), 0);

  // Seven calls leave five records, because width and height are not recorded. Values are kept
  // raw: alpha 60 is stored as 60 * 65536 = 3932160.
  const SpritePropertyRecord expected[] = {
      {SpriteProperty::MultiSampling, SpriteEvent::Set, 1},
      {SpriteProperty::MultiSamplingOffsetX, SpriteEvent::Written, 183},
      {SpriteProperty::MultiSamplingOffsetX, SpriteEvent::Announced, 183},
      {SpriteProperty::MultiSamplingWeight, SpriteEvent::Written, 13107},
      {SpriteProperty::Alpha, SpriteEvent::Set, 60 << 16},
  };
  // The count is asserted before the loop, so the loop never asks for a record past the end.
  ASSERT_EQ(sprite.GetRecordCount(), std::size(expected));
  for (DWORD i = 0; i < std::size(expected); ++i) {
    const SpritePropertyRecord r = sprite.GetRecord(i);
    EXPECT_EQ(r.property, expected[i].property) << i;
    EXPECT_EQ(r.event, expected[i].event) << i;
    EXPECT_EQ(r.value, expected[i].value) << i;
  }
  sprite.ClearRecords();
  EXPECT_EQ(sprite.GetRecordCount(), 0u);
}

TEST(DravikSceneTest, AListItemIsANodeThroughItsVirtualBase) {
  auto* item = new ListItem(u"item");
  IListItem* asItem = item;
  Node* asNode = asItem;  // the derived-to-base conversion through the virtual base
  EXPECT_EQ(asNode, static_cast<Node*>(item));
  EXPECT_EQ(std::u16string(asNode->GetName()), u"item");
  // An item that was never put in a list has index -1, which cannot be mistaken for the first
  // position, 0.
  EXPECT_EQ(asItem->GetItemIndex(), -1);
  delete asItem;  // through the interface's virtual destructor
}

}  // namespace
