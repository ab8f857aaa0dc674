/*
 * Builds, hands out and frees the pool's chunks and the DecodeBuffer records that point into them.
 * Create makes the chunks first and the records second, and raises each count only once its
 * pointer is stored, so Destroy can clear a half-built pool. Running out of memory partway leaves
 * a smaller pool rather than none.
 */
#include "engine/BufferSource.h"

#include <new>

#include "DebLog/DebLog.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\BufferSource";

#define POOL_ELOG() DEBLOG(u"elog %s %d", kSourceName, __LINE__)

}  // namespace

// The block must go back through ::operator delete, as Destroy does with the chunks.
void* CountedNewNoThrow(DWORD size) {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    DEBLOG(u"elog %d %s %d", static_cast<int>(size), kSourceName, __LINE__);
    return nullptr;
  }
}

BufferSource::~BufferSource() { Destroy(); }

DWORD BufferSource::Create() {
  // The loops below append at the current counts, so both must start from zero.
  Destroy();
  DEBLOG(u"BufferSource::Create %u x %u", kDecodeBufferBytes, kMaxBuffers);
  DEBLOG(u"BufferSource chunks requirement: %u %ux%u", kChunkBytes, kBuffersPerChunk, kMaxChunks);

  m_Chunks = new (std::nothrow) BYTE*[kMaxChunks];
  if (!m_Chunks) {
    POOL_ELOG();
    Destroy();
    return 0;
  }
  for (DWORD c = 0; c < kMaxChunks; ++c) {
    auto* chunk = static_cast<BYTE*>(CountedNewNoThrow(kChunkBytes));
    if (!chunk) {
      POOL_ELOG();
      break;
    }
    m_Chunks[m_ChunkCount++] = chunk;
  }
  if (m_ChunkCount == 0) {
    POOL_ELOG();
    Destroy();
    return 0;
  }
  DEBLOG(u"%u chunks created.", m_ChunkCount);

  m_Buffers = new (std::nothrow) DecodeBuffer*[kMaxBuffers];
  if (!m_Buffers) {
    POOL_ELOG();
    Destroy();
    return 0;
  }
  DWORD chunk = 0;
  DWORD slot = 0;
  // With 8 blocks to a chunk, the ninth record gets slot 0 of chunk 1; if only one chunk was made,
  // the chunk test stops at 8 records.
  while (m_BufferCount < kMaxBuffers && chunk < m_ChunkCount) {
    auto* buffer = new (std::nothrow) DecodeBuffer;
    if (!buffer) {
      POOL_ELOG();
      break;
    }
    buffer->m_Data = m_Chunks[chunk] + slot * kDecodeBufferBytes;
    m_Buffers[m_BufferCount++] = buffer;
    if (++slot == kBuffersPerChunk) {
      slot = 0;
      ++chunk;
    }
  }
  DEBLOG(u"%u buffers created.", m_BufferCount);
  return m_BufferCount;
}

void BufferSource::Destroy() {
  for (DWORD k = 0; k < m_BufferCount; ++k) delete m_Buffers[k];
  delete[] m_Buffers;
  m_Buffers = nullptr;
  m_BufferCount = 0;
  for (DWORD c = 0; c < m_ChunkCount; ++c) ::operator delete(m_Chunks[c]);
  delete[] m_Chunks;
  m_Chunks = nullptr;
  m_ChunkCount = 0;
}

DecodeBuffer* BufferSource::Acquire() {
  // Only the flag changes here; codes, path and sizes keep their former values until the holder
  // writes them.
  for (DWORD k = 0; k < m_BufferCount; ++k) {
    if (m_Buffers[k]->m_InUse == 0) {
      m_Buffers[k]->m_InUse = 1;
      return m_Buffers[k];
    }
  }
  return nullptr;
}
