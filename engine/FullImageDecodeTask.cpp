/*
 * Decodes one item's picture straight into the scheduler's full-image buffer. InitTask claims that
 * buffer and sets up the inner decode task; RunFor or RunToEnd then advance it and hand over to
 * FinishTask, which records the sizes and the final state. CancelTask brings everything back to
 * idle, and InitTask begins with it so that a decode under way is dropped before the buffer is
 * refilled.
 */
#include "engine/FullImageDecodeTask.h"

#include <string>

#include "DebLog/DebLog.h"
#include "engine/DecodeBuffer.h"
#include "engine/DecodeTaskHost.h"

FullImageDecodeTask::~FullImageDecodeTask() { CancelTask(); }

int FullImageDecodeTask::InitTask(DWORD index) {
  DecodeTaskHost& owner = *m_Owner;
  // Must come before the assignments below, because it clears m_Index and m_Buffer.
  CancelTask();
  m_Index = index;
  m_Buffer = owner.FullBuffer();
  m_Buffer->BeginFill(index);

  // Every item, a video too, goes to the image decode task: the type does not matter.
  owner.ReadItemPath(index, m_Buffer->m_Path);

  m_Task.Reset();
  m_Task.UseExternalOutput(m_Buffer->m_Data, kDecodeBufferBytes);
  std::char_traits<WCHAR>::copy(m_Task.m_Path, m_Buffer->m_Path, MAX_PATH);
  m_Task.m_PreRenderedPath[0] = 0;
  m_Task.m_Cacher = nullptr;
  m_Task.m_Result = QTask::kResultNone;
  m_Task.m_State = 0;
  m_Task.m_FullImage = 1;

  m_State = kRunning;
  DEBLOG(u"FullImageDecodeTask InitTask %u %s", index, m_Buffer->m_Path);
  return 1;
}

int FullImageDecodeTask::FinishTask() {
  if (m_Task.m_Result == QTask::kResultDone) {
    const ImageCacheInfo& info = m_Task.m_CacheInfo;
    m_Buffer->m_TextureWidth.store(info.cachedWidth, std::memory_order_relaxed);
    m_Buffer->m_TextureHeight.store(info.cachedHeight, std::memory_order_relaxed);
    m_Buffer->m_SourceWidth.store(info.sourceWidth, std::memory_order_relaxed);
    m_Buffer->m_SourceHeight.store(info.sourceHeight, std::memory_order_relaxed);
    if (m_Task.m_ClassAspect != m_Task.m_SourceAspect) {
      m_DisplayWidth = static_cast<DWORD>(m_Task.m_Crop.width);
      m_DisplayHeight = static_cast<DWORD>(m_Task.m_Crop.height);
    } else {
      m_DisplayWidth = info.sourceWidth;
      m_DisplayHeight = info.sourceHeight;
    }
    // Ends the fill only after the four sizes above are in the buffer.
    m_Buffer->FinishFill(m_Index);
    m_State = kDone;
  } else {
    // FinishFill is not called here, and the display size stays at the 1 × 1 that InitTask's
    // CancelTask left.
    m_State = kFailed;
  }
  // The result, crop and cache info belong to m_Task, so they have to be read before this reset.
  m_Task.Reset();
  DEBLOG(u"FullImageDecodeTask FinishTask %d,%d %d,%d %d,%d", static_cast<LONG>(m_Buffer->m_SourceWidth.load()),
         static_cast<LONG>(m_Buffer->m_SourceHeight.load()), static_cast<LONG>(m_Buffer->m_TextureWidth.load()),
         static_cast<LONG>(m_Buffer->m_TextureHeight.load()), static_cast<LONG>(m_DisplayWidth),
         static_cast<LONG>(m_DisplayHeight));
  return 1;
}

void FullImageDecodeTask::RunFor(DWORD deadline) {
  if (m_State != kRunning) return;
  m_Task.RunFor(deadline);
  if (m_Task.m_RunState == QTask::kRunFinished) FinishTask();
}

void FullImageDecodeTask::RunToEnd() {
  if (IsIdle() || m_State == kDone || m_State == kFailed) return;
  m_Task.RunToEnd();
  FinishTask();
}

void FullImageDecodeTask::CancelTask() {
  DEBLOG(u"FullImageDecodeTask CancelTask");
  m_Task.Reset();
  m_DisplayWidth = 1;
  m_DisplayHeight = 1;
  m_Index = 0;
  m_Buffer = nullptr;
  m_State = kIdle;
}
