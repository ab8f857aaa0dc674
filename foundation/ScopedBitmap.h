// A scoped owner of a GDI bitmap, deleted with DeleteObject; null when none.
#pragma once

#include "foundation/ScopedGeneric.h"
#include "platform/gdi.h"

struct BitmapTraits {
  static HBITMAP InvalidValue() { return nullptr; }
  static void Free(HBITMAP bitmap) { DeleteObject(bitmap); }
};
using ScopedBitmap = ScopedGeneric<HBITMAP, BitmapTraits>;
