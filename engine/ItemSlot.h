// The decode scheduler's record of one item: whether it was decoded, and the pool
// buffer that holds or receives its picture.
//
// The decode thread changes slots; the UI thread reads the state and the buffer
// without pausing it (IsImageCorrupt, GetImageBitmap), so both are atomic words.
// Whether a buffer read this way holds the item's picture is decided by its codes,
// which the decode thread marks before it gives the slot a buffer: the release and
// acquire below make a reader that finds the buffer see those codes.
#pragma once

#include <atomic>

#include "engine/DecodeBuffer.h"
#include "platform/types.h"

struct ItemSlot {
  enum State : DWORD {
    kNotDecoded = 0,  // never tried, or its decode was cancelled
    kDecoded = 1,     // with a buffer, or only in the image cache
    kFailed = 2,
  };

  std::atomic<DWORD> state{kNotDecoded};
  std::atomic<DecodeBuffer*> buffer{nullptr};

  DWORD State() const { return state.load(std::memory_order_relaxed); }
  void SetState(DWORD value) { state.store(value, std::memory_order_relaxed); }
  DecodeBuffer* Buffer() const { return buffer.load(std::memory_order_acquire); }
  void SetBuffer(DecodeBuffer* value) { buffer.store(value, std::memory_order_release); }

  // Gives the slot's buffer back to the pool and forgets it.
  void GiveBackBuffer() {
    if (DecodeBuffer* held = Buffer()) {
      held->m_InUse = 0;
      SetBuffer(nullptr);
    }
  }
  // Not decoded and without a buffer.
  void Clear() {
    SetState(kNotDecoded);
    GiveBackBuffer();
  }
};
