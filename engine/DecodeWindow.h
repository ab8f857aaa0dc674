// The window of buffered items around the current item: size items from
// current - size / 2 on, shifted forward at the start of the list to keep its size,
// cut at the end of the list without being shifted back.
#pragma once

#include "platform/types.h"

struct DecodeWindow {
  LONG lo;
  LONG hi;

  static DecodeWindow Around(DWORD current, DWORD size, DWORD count) {
    LONG lo = static_cast<LONG>(current) - static_cast<LONG>(size / 2);
    if (lo < 0) lo = 0;
    LONG hi = lo + static_cast<LONG>(size) - 1;
    if (hi >= static_cast<LONG>(count)) hi = static_cast<LONG>(count) - 1;
    return DecodeWindow{lo, hi};
  }

  // Unsigned test: the item lies between lo and hi.
  bool Contains(DWORD index) const {
    return static_cast<DWORD>(lo) <= index && index <= static_cast<DWORD>(hi);
  }

  // How far outside the window the list reaches, on its farther side.
  LONG OutsideReach(DWORD count) const {
    const LONG after = static_cast<LONG>(count) - hi - 1;
    return after > lo ? after : lo;
  }
};
