/*
 * Moves, frees and hands out a counted block, changing pointer and size together so that one owner
 * at a time releases it.
 */
#include "foundation/CountedBlock.h"

#include "foundation/CountedAllocation.h"

CountedBlock& CountedBlock::operator=(CountedBlock&& other) noexcept {
  // A self-move would otherwise free the block and lose it.
  if (this != &other) {
    Reset();
    m_Block = other.m_Block;
    m_Size = other.m_Size;
    other.m_Block = nullptr;
    other.m_Size = 0;
  }
  return *this;
}

CountedBlock CountedBlock::Allocate(DWORD size) { return CountedBlock(CountedAlloc(size), size); }

void CountedBlock::Reset() {
  CountedFree(m_Block);
  m_Block = nullptr;
  m_Size = 0;
}

bool CountedBlock::HandOut(BYTE** block, DWORD* size) {
  if (!m_Block) return false;
  *block = m_Block;
  *size = m_Size;
  m_Block = nullptr;
  m_Size = 0;
  return true;
}
