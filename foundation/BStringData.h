// BStringData: the shared text record behind BString handles.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct BStringData {
  // Units the text block holds, terminator included.
  std::int32_t capacity;
  // Units before the terminator.
  std::int32_t length;
  // Terminated at `length`; null until a block is installed.
  WCHAR* text;
  // Handles sharing the record. A plain count: strings live on one thread.
  std::int32_t refs;

  // Makes room for `n` units and the terminator, keeping the text. 0 on success,
  // -1 on refusal (a damaged record, n <= 0, or no memory).
  int Grow(std::int32_t n);
  // Copies the source record's text into this one. 0 on success, -1 on refusal.
  int Assign(const BStringData* source);
};
