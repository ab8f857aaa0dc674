// CountedBlock: the one owner of a block from counted allocation (CountedAlloc) and
// its size. The block goes back with CountedFree when the owner ends, so that it is
// freed on every path; it changes hands by moving the owner. HandOut passes it on to
// an interface that hands raw blocks to its caller, which frees it from then on.
#pragma once

#include <cstddef>

#include "platform/types.h"

class CountedBlock {
 public:
  CountedBlock() = default;
  // Takes over `block` (from counted allocation, or null) of `size` bytes.
  CountedBlock(void* block, DWORD size) : m_Block(static_cast<BYTE*>(block)), m_Size(block ? size : 0) {}
  ~CountedBlock() { Reset(); }
  CountedBlock(CountedBlock&& other) noexcept : m_Block(other.m_Block), m_Size(other.m_Size) {
    other.m_Block = nullptr;
    other.m_Size = 0;
  }
  CountedBlock& operator=(CountedBlock&& other) noexcept;
  CountedBlock(const CountedBlock&) = delete;
  CountedBlock& operator=(const CountedBlock&) = delete;

  // A new block of `size` bytes; empty when the heap has none.
  static CountedBlock Allocate(DWORD size);

  BYTE* Get() const { return m_Block; }
  DWORD Size() const { return m_Size; }
  explicit operator bool() const { return m_Block != nullptr; }

  // Frees the block; the owner is empty afterwards.
  void Reset();
  // Gives the block and its size to the out values and lets go of it; the receiver
  // frees it with CountedFree. False, the out values untouched, when empty.
  bool HandOut(BYTE** block, DWORD* size);

 private:
  BYTE* m_Block = nullptr;
  DWORD m_Size = 0;
};
