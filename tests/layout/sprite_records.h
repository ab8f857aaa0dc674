// What reached a sprite, spelled for comparison: "on", "off", "alpha 60",
// "weight 13107", "x 183", "y 262" (a multi-sampling value counts once it is
// written and then announced with the same value).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dravik/GLESSprite2D.h"

// Walks the records in order and folds each matching pair of written and announced into one entry.
// Written 183 then announced 183 gives "x 183"; a lone write gives "x 183 (not announced)".
inline std::vector<std::string> WritesTo(const dravik::GLESSprite2D& sprite) {
  using dravik::SpriteEvent;
  using dravik::SpriteProperty;
  std::vector<std::string> writes;
  for (DWORD i = 0; i < sprite.GetRecordCount(); ++i) {
    const dravik::SpritePropertyRecord r = sprite.GetRecord(i);
    switch (r.property) {
      // The flag and the alpha are listed once per record, whatever the event, so they need no
      // pairing. The continue moves on to the next record of the loop.
      case SpriteProperty::MultiSampling:
        writes.push_back(r.value ? "on" : "off");
        continue;
      case SpriteProperty::Alpha:
        writes.push_back("alpha " + std::to_string(r.value));
        continue;
      default:
        break;
    }
    const char* name = r.property == SpriteProperty::MultiSamplingWeight    ? "weight "
                       : r.property == SpriteProperty::MultiSamplingOffsetX ? "x "
                                                                             : "y ";
    if (r.event == SpriteEvent::Written) {
      // The bound is tested first so that a write in the last record does not read past the end.
      const bool announced = i + 1 < sprite.GetRecordCount() &&
                             sprite.GetRecord(i + 1).event == SpriteEvent::Announced &&
                             sprite.GetRecord(i + 1).property == r.property && sprite.GetRecord(i + 1).value == r.value;
      writes.push_back(std::string(name) + std::to_string(r.value) + (announced ? "" : " (not announced)"));
      // Steps over the announcement just consumed, which would otherwise be listed again as
      // unwritten.
      if (announced) ++i;
    } else {
      writes.push_back(std::string(name) + std::to_string(r.value) + " (announced unwritten)");
    }
  }
  return writes;
}

using Writes = std::vector<std::string>;
