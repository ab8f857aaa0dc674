// AlbumPathLayout: the layout with which the album panel stacks its photo items.
// The head item lies turned a few degrees about z; the four after it stand tilted
// about x and fanned about y; every other item is far off and transparent. The rows
// of positions follow the screen (landscape, VGA, HVGA or other), each item has a
// random turn of its own, and each item's visual gets its edge shadow and the photo
// sprites' multi-sampling.
#pragma once

#include "host/dravik/PathLayout.h"
#include "platform/types.h"

namespace Parvel::Services::Vistorel {

class AlbumPathLayout : public dravik::PathLayout {
 public:
  static constexpr int kTurnCount = 99;

  AlbumPathLayout();

  dravik::Vector3F GetScrollFraction() override;
  void SetScrollFraction(const dravik::Vector3F& fraction) override;
  ~AlbumPathLayout() override;
  void InflateVisibleRange(dravik::Vector3F& first, dravik::Vector3F& second) override;
  dravik::Vector3F GetItemPosition(int index) override;
  float GetItemOpacity(int index) override;
  dravik::Vector3F GetItemScale(int index) override;
  dravik::Vector3F GetItemRotation(int index) override;
  void UpdateItemVisual(dravik::IListItem* ignored, dravik::Node* node) override;

  // A new random turn about z for every item: 5 to 8 degrees for even items, -9 to
  // -6 for odd ones.
  void ResetItemsZRotation();
  // The head item's turn: the stored one for items 0 to 98, else 7 or -7 by parity.
  float GetItemZRotation(int index) const;
  // Mirrors the stored turn of items 0 to 98; nothing for any other index.
  void ReflectItemZRotation(int index);

  BYTE m_Landscape = 0;
  BYTE m_VGA = 0;
  BYTE m_HVGA = 0;
  float m_ZRotations[kTurnCount] = {};
};

}  // namespace Parvel::Services::Vistorel
