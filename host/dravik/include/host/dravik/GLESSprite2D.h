// dravik::GLESSprite2D: a picture drawn as one textured quad. Besides its size it
// has an alpha (16.16 percent), a multi-sampling switch, and three multi-sampling
// values (16.16) that are written and then announced: the sprite draws with the
// announced values, so a written value takes effect when its change is announced.
//
// Every set, write and announcement is recorded in order, so that a caller can see
// what reached the sprite and in which order.
#pragma once

#include "host/dravik/Asset.h"

namespace dravik {

class GLESSprite2D;

enum class SpriteProperty : int {
  Alpha,
  MultiSampling,
  MultiSamplingWeight,
  MultiSamplingOffsetX,
  MultiSamplingOffsetY,
};

enum class SpriteEvent : int {
  Set,        // through a setter
  Written,    // a value written
  Announced,  // a change notification
};

struct SpritePropertyRecord {
  SpriteProperty property;
  SpriteEvent event;
  LONG value;  // 16.16, or 0 and 1 for the switch
};

// A 16.16 value of a sprite whose changes are announced.
class AnnouncedFixed {
 public:
  // The value written last.
  LONG Get() const { return m_Value; }
  // The value the sprite draws with: the one announced last.
  LONG GetAnnounced() const { return m_Announced; }
  void Write(LONG value);
  // The change notification: the sprite takes `value` up.
  void NotifyChanged(LONG value);

 private:
  friend class GLESSprite2D;
  AnnouncedFixed(GLESSprite2D* owner, SpriteProperty property) : m_Owner(owner), m_Property(property) {}
  GLESSprite2D* m_Owner;
  SpriteProperty m_Property;
  LONG m_Value = 0;
  LONG m_Announced = 0;
};

class GLESSprite2D : public Asset {
 public:
  explicit GLESSprite2D(LPCWSTR name = nullptr);
  ~GLESSprite2D() override;

  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  void SetWidth(int width) { m_Width = width; }
  void SetHeight(int height) { m_Height = height; }

  LONG GetAlpha() const { return m_Alpha; }
  void SetAlpha(LONG percentFixed);
  bool GetMultiSampling() const { return m_MultiSampling; }
  void SetMultiSampling(bool on);

  AnnouncedFixed MultiSamplingWeight{this, SpriteProperty::MultiSamplingWeight};
  AnnouncedFixed MultiSamplingOffsetX{this, SpriteProperty::MultiSamplingOffsetX};
  AnnouncedFixed MultiSamplingOffsetY{this, SpriteProperty::MultiSamplingOffsetY};

  // What reached the sprite, oldest first.
  DWORD GetRecordCount() const;
  SpritePropertyRecord GetRecord(DWORD index) const;
  void ClearRecords();

 private:
  friend class AnnouncedFixed;
  void Record(SpriteProperty property, SpriteEvent event, LONG value);

  struct Records;
  Records* m_Records = nullptr;
  int m_Width = 0;
  int m_Height = 0;
  LONG m_Alpha = 100 << 16;
  bool m_MultiSampling = false;
};

}  // namespace dravik
