#include "engine/QTask.h"

#include <cstdint>

#include "caps/caps.h"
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
    m_Synchronous = 0;
    return;
  }
  if (m_RunState == kRunNew) Start();
  while (Step() != 0) {
  }
  Finish();
}

void QTask::Reset() {
  m_Path[0] = 0;
  m_PreRenderedPath[0] = 0;
  m_Cacher = nullptr;
  m_LastWriteTime = FILETIME{0, 0};
  m_CacheInfo.qualityLevel = 0;
  m_CacheInfo.limitWidth = 0;
  m_CacheInfo.limitHeight = 0;
  m_CacheInfo.sourceWidth = 0;
  m_CacheInfo.sourceHeight = 0;
  m_CacheInfo.cachedWidth = 0;
  m_CacheInfo.cachedHeight = 0;
  m_CacheInfo.pixels.Free();  // frees the block only when the task owns it
  if (m_CacheInfo.jpeg != nullptr) {
    CapsBufferDestroy(m_CacheInfo.jpeg);
    m_CacheInfo.jpeg = nullptr;
  }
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
  pixels.Free();
  pixels.data = block;
  pixels.notOwned = 1;
  m_OutputCapacity = capacity;
}

bool QTask::OutputFits(DWORD width, DWORD height) const {
  if (m_CacheInfo.pixels.notOwned == 0) return true;  // the task allocates its own block to size
  const std::uint64_t stride = (2 * static_cast<std::uint64_t>(width) + 3) / 4 * 4;
  return stride * height <= m_OutputCapacity;
}
