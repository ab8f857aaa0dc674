// The decode buffer pool: two chunks of 0x200000 bytes cut into fixed data blocks of
// kDecodeBufferBytes, 15 buffers in all, built once and freed whole; nothing is
// allocated per picture. Buffers are taken by setting their in-use flag (Acquire) and
// given back by their holder clearing it. No lock: the decode thread and the UI thread
// never work on the pool at the same time.
#pragma once

#include "engine/DecodeBuffer.h"
#include "platform/types.h"

class BufferSource {
 public:
  static constexpr DWORD kChunkBytes = 0x200000;
  static constexpr DWORD kMaxChunks = 2;
  static constexpr DWORD kBuffersPerChunk = kChunkBytes / kDecodeBufferBytes;
  // The last data block of the second chunk holds no buffer.
  static constexpr DWORD kMaxBuffers = kMaxChunks * kBuffersPerChunk - 1;

  BufferSource() = default;
  ~BufferSource();
  BufferSource(const BufferSource&) = delete;
  BufferSource& operator=(const BufferSource&) = delete;

  // Destroys whatever the pool holds and builds it anew; the number of buffers made,
  // 0 when not even one chunk could be had. Every old record is gone afterwards.
  DWORD Create();
  // Frees every record and chunk; harmless on an empty pool.
  void Destroy();
  // The first free buffer in pool order, now taken; null when all are taken.
  DecodeBuffer* Acquire();

  DWORD BufferCount() const { return m_BufferCount; }
  DecodeBuffer* Buffer(DWORD k) const { return k < m_BufferCount ? m_Buffers[k] : nullptr; }
  BYTE* Chunk(DWORD c) const { return c < m_ChunkCount ? m_Chunks[c] : nullptr; }

 private:
  BYTE** m_Chunks = nullptr;
  DWORD m_ChunkCount = 0;
  DecodeBuffer** m_Buffers = nullptr;
  DWORD m_BufferCount = 0;
};

// A counted allocation that never raises: on failure it logs the requested size and
// gives null.
void* CountedNewNoThrow(DWORD size);
