/*
 * Drives a decode task's Step function, either in time slices or straight to the end, and gives
 * the derived tasks their shared cache and output helpers. RunFor and RunToEnd move m_RunState
 * from new through running to finished, and Reset makes the task new again. The helpers pass their
 * findings on through m_UsedCache, m_NeedSave and m_CacheInfo: a failed lookup, open or render of
 * a cached picture sets m_NeedSave, and SaveToCacheStep acts on it after the render.
 */
#include "engine/QTask.h"

#include <cstdint>

#include "DebLog/DebLog.h"
#include "engine/BitmapFile.h"
#include "engine/ShareImageCacher.h"
#include "platform/clock.h"

QTask::QTask() = default;

QTask::~QTask() { Reset(); }

void QTask::Start() {
  m_StartTick = GetTickCount();
  m_RunState = kRunRunning;
}

void QTask::Finish() {
  m_RunState = kRunFinished;
  m_EndTick = GetTickCount();
}

void QTask::RunFor(DWORD deadline) {
  if (m_RunState == kRunFinished) return;
  if (m_RunState == kRunNew) Start();
  for (;;) {
    if (Step() == 0) {
      Finish();
      return;
    }
    if (GetTickCount() >= deadline) return;
  }
}

void QTask::RunToEnd() {
  m_Synchronous = 1;
  if (m_RunState == kRunFinished) {
    // No step runs for a finished task, so the flag set above is taken back.
    m_Synchronous = 0;
    return;
  }
  if (m_RunState == kRunNew) Start();
  while (Step() != 0) {
  }
  Finish();
}

void QTask::Reset() {
  m_CacheSave.Cancel();  // before the inputs it reads go
  m_Path[0] = 0;
  m_PreRenderedPath[0] = 0;
  m_Cacher = nullptr;
  m_LastWriteTime = FILETIME{0, 0};
  m_CacheInfo.Reset();  // frees the pixel block only when the task owns it
  m_OutputCapacity = 0;
  m_UsedCache = 0;
  m_NeedSave = 0;
  m_Result = kResultNone;
  m_RunState = kRunNew;
  m_Synchronous = 0;
  m_StartTick = 0;
  m_EndTick = 0;
}

void QTask::UseExternalOutput(BYTE* block, DWORD capacity) {
  CodecBuffer& pixels = m_CacheInfo.pixels;
  // Freed before the pointer is replaced, or a block the task owned would be lost.
  pixels.Free();
  pixels.data = block;
  pixels.notOwned = 1;
  m_OutputCapacity = capacity;
}

bool QTask::OutputFits(DWORD width, DWORD height) const {
  if (m_CacheInfo.pixels.notOwned == 0) return true;  // the task allocates its own block to size
  // Worked out in 64 bits, so that a huge size cannot wrap round to a small one and pass. A 16-bit
  // picture of 3 x 2 has rows of 6 bytes rounded up to 8 and needs 16.
  return std::uint64_t{PixelRowBytes(width)} * height <= m_OutputCapacity;
}

bool QTask::CachedPictureFits() const {
  if (OutputFits(m_CacheInfo.cachedWidth, m_CacheInfo.cachedHeight)) return true;
  DEBLOG(u"Cached picture %u x %u does not fit its block.", m_CacheInfo.cachedWidth, m_CacheInfo.cachedHeight);
  return false;
}

bool QTask::FindInCache() {
  m_CacheInfo.RequestLookup();
  // m_Cacher is used without a test; the derived tasks enter their lookup state only when it is
  // set.
  if (m_Cacher->GetImageCache(m_Path, m_LastWriteTime, m_CacheInfo)) return true;
  m_NeedSave = 1;
  return false;
}

bool QTask::OpenCachedPicture(CodecSession& session) {
  // An entry of any size can be in the shared cache; one that does not fit the output
  // block is passed over like a miss and replaced by the fresh decode.
  if (CachedPictureFits() && session.OpenCacheEntry(m_CacheInfo.jpeg)) {
    m_UsedCache = 1;
    DEBLOG(u"Use Cache %d,%d %d,%d", static_cast<int>(m_CacheInfo.sourceWidth),
           static_cast<int>(m_CacheInfo.sourceHeight), static_cast<int>(m_CacheInfo.cachedWidth),
           static_cast<int>(m_CacheInfo.cachedHeight));
    return true;
  }
  m_NeedSave = 1;
  return false;
}

void QTask::ForgetDamagedCachedPicture() {
  LogDamagedCachedPicture(m_Path);
  m_UsedCache = 0;
  m_NeedSave = 1;
}

bool QTask::SaveToCacheStep() {
  if (!m_CacheSave.Idle()) return m_CacheSave.Step();
  // m_NeedSave stays 1 after a save, so the caller must leave its save state at the first false.
  if (m_Cacher == nullptr || m_NeedSave == 0) return false;
  m_CacheInfo.RequestSave();
  return m_CacheSave.Begin(*m_Cacher, m_Path, m_LastWriteTime, m_CacheInfo);
}

bool QTask::PrepareOutput(DWORD width, DWORD height) {
  CodecBuffer& pixels = m_CacheInfo.pixels;
  if (pixels.notOwned == 0) return pixels.AllocateImage(width, height);
  if (!OutputFits(width, height)) {
    DEBLOG(u"Picture %u x %u does not fit its block.", width, height);
    return false;
  }
  pixels.stride = static_cast<DWORD>(PixelRowBytes(width));
  pixels.size = pixels.stride * height;
  return true;
}
