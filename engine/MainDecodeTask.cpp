#include "engine/MainDecodeTask.h"

#include <string>

#include "DebLog/DebLog.h"
#include "engine/DecodeBuffer.h"
#include "engine/DecodeFinishedListener.h"
#include "engine/DecodeWindow.h"
#include "engine/IAlbumItemSource.h"
#include "engine/DecodeTaskHost.h"
#include "engine/ItemSlot.h"
#include "platform/clock.h"

namespace {

// Items below this index may be shown from the pre-rendered picture the list names.
constexpr DWORD kPreRenderedItems = 5;

// Copies all MAX_PATH units whatever the text's length, then forces a terminator into the last
// one, so the result ends even if the source has none.
void CopyPath(WCHAR (&to)[MAX_PATH], const WCHAR (&from)[MAX_PATH]) {
  std::char_traits<WCHAR>::copy(to, from, MAX_PATH);
  to[MAX_PATH - 1] = 0;
}

}  // namespace

// A decode still set up here writes to its slot and buffer, so the owner's slots and buffers must
// outlive this object.
MainDecodeTask::~MainDecodeTask() { CancelTask(); }

bool MainDecodeTask::InitTask(DWORD index, ShareImageCacher* cacher) {
  DecodeTaskHost& owner = *m_Owner;
  m_StartTick = GetTickCount();
  DEBLOG(u"InitTask %d", static_cast<LONG>(index));
  CancelTask();

  const DWORD current = owner.CurrentItem();
  const DecodeWindow window = owner.WindowAround(current);
  DEBLOG(u"Range %d %d %d", window.lo, static_cast<LONG>(current), window.hi);

  if (index == kChooseItem) {
    m_Index = 0;
    if (!owner.FindNextItemToDecode(static_cast<LONG>(current), window.lo, window.hi, &m_Index, &m_InWindow)) {
      DEBLOG(u"No item need to decode.");
      return false;
    }
  } else {
    m_InWindow = window.Contains(index) ? 1 : 0;
    m_Index = index;
  }

  m_Slot = &owner.Slot(m_Index);
  DecodeBuffer* buffer = m_Slot->Buffer();
  if (!buffer) buffer = TakeBuffer(window);
  // Marked before the slot names it: a buffer taken from the pool may still carry a
  // finished picture of this index from before a list reload or an item removal.
  buffer->BeginFill(m_Index);
  m_Slot->SetBuffer(buffer);

  const MediaType type = owner.ReadItemPath(m_Index, buffer->m_Path);
  DEBLOG(u"%d %s  %d", static_cast<LONG>(m_Index), buffer->m_Path, static_cast<LONG>(type));
  SetUpTask(buffer, type, cacher);
  return true;
}

DecodeBuffer* MainDecodeTask::TakeBuffer(const DecodeWindow& window) {
  DecodeTaskHost& owner = *m_Owner;
  DecodeBuffer* buffer = owner.AcquireBuffer();
  if (!buffer) {
    EvictFarthestOutside(window);
    buffer = owner.AcquireBuffer();
  }
  if (!buffer) {
    buffer = owner.TempBuffer();
    DEBLOG(u"Use temp buffer.");
  }
  return buffer;
}

void MainDecodeTask::EvictFarthestOutside(const DecodeWindow& window) {
  DecodeTaskHost& owner = *m_Owner;
  const DWORD itemCount = owner.ItemCount();
  const LONG count = static_cast<LONG>(itemCount);
  for (LONG d = window.OutsideReach(itemCount); d >= 1; --d) {
    for (LONG item : {window.hi + d, window.lo - d}) {
      if (item < 0 || item >= count) continue;
      ItemSlot& holder = owner.Slot(static_cast<DWORD>(item));
      if (holder.Buffer()) {
        holder.GiveBackBuffer();  // its state stays: the picture survives in the image cache
        return;
      }
    }
  }
}

void MainDecodeTask::SetUpTask(DecodeBuffer* buffer, MediaType type, ShareImageCacher* cacher) {
  DecodeTaskHost& owner = *m_Owner;
  WCHAR preRendered[MAX_PATH] = {};
  DWORD listedWidth = 0;
  DWORD listedHeight = 0;
  const bool usePreRendered =
      m_Index < kPreRenderedItems &&
      owner.ReadItemCacheInfo(m_Index, preRendered, &listedWidth, &listedHeight);

  QTask* task = nullptr;
  if (!usePreRendered && type == kMediaVideo) {
    m_VideoTask.Reset();
    m_VideoTask.m_Cacher = cacher;
    m_VideoTask.m_Thumbnailer = owner.Thumbnailer();
    m_VideoTask.m_State = 0;
    task = &m_VideoTask;
  } else {
    m_ImageTask.Reset();
    if (usePreRendered) {
      CopyPath(m_ImageTask.m_PreRenderedPath, preRendered);
      m_ImageTask.m_Cacher = nullptr;  // a pre-rendered picture is neither looked up nor saved
      m_ImageTask.m_OwnFileCacher = cacher;  // for the item's own file, when the picture does not fit
      m_ImageTask.m_CacheInfo.sourceWidth = listedWidth;
      m_ImageTask.m_CacheInfo.sourceHeight = listedHeight;
    } else {
      m_ImageTask.m_Cacher = cacher;
    }
    m_ImageTask.m_State = 0;
    task = &m_ImageTask;
  }
  task->UseExternalOutput(buffer->m_Data, kDecodeBufferBytes);
  CopyPath(task->m_Path, buffer->m_Path);
  task->m_Result = QTask::kResultNone;
  m_ActiveTask = task;
}

int MainDecodeTask::FinishTask() {
  DecodeTaskHost& owner = *m_Owner;
  ItemSlot* slot = &owner.Slot(m_Index);
  if (slot != m_Slot) DEBLOG(u"Fetal! Item not match.");

  const bool succeeded = m_ActiveTask && m_ActiveTask->m_Result == QTask::kResultDone;
  DWORD decodeTime = 0;
  if (succeeded) {
    const ImageCacheInfo& info = m_ActiveTask->m_CacheInfo;
    if (DecodeBuffer* buffer = slot->Buffer()) {
      buffer->m_TextureWidth.store(info.cachedWidth, std::memory_order_relaxed);
      buffer->m_TextureHeight.store(info.cachedHeight, std::memory_order_relaxed);
      buffer->m_SourceWidth.store(info.sourceWidth, std::memory_order_relaxed);
      buffer->m_SourceHeight.store(info.sourceHeight, std::memory_order_relaxed);
    }
    slot->SetState(ItemSlot::kDecoded);
    DEBLOG(u"Decode OK  %d,%d  %d,%d", static_cast<LONG>(info.sourceWidth), static_cast<LONG>(info.sourceHeight),
           static_cast<LONG>(info.cachedWidth), static_cast<LONG>(info.cachedHeight));
    decodeTime = m_ActiveTask->m_EndTick - m_ActiveTask->m_StartTick;
  } else {
    slot->SetState(ItemSlot::kFailed);
    DEBLOG(u"Decode NG");
  }

  DecodeBuffer* const tempBuffer = owner.TempBuffer();
  if (slot->Buffer() == tempBuffer && tempBuffer) {
    slot->SetBuffer(nullptr);  // the temp buffer stays taken for the next use
    DEBLOG(u"Give back temp buffer.");
  }
  if (!succeeded) slot->GiveBackBuffer();
  if (DecodeBuffer* buffer = slot->Buffer()) buffer->FinishFill(m_Index);

  DecodeFinishedListener* const listener = owner.Listener();
  if (m_InWindow && listener) listener->OnDecodeFinished(m_Index, slot->Buffer() ? 1 : 0);

  m_Slot = nullptr;
  CancelTask();
  m_EndTick = GetTickCount();
  DEBLOG(u"FinishTask %u,%u", decodeTime, m_EndTick - m_StartTick);
  return 1;
}

void MainDecodeTask::RunFor(DWORD deadline) {
  if (!m_ActiveTask) return;
  m_ActiveTask->RunFor(deadline);
  if (m_ActiveTask->m_RunState == QTask::kRunFinished) FinishTask();
}

// A decode already begun in slices goes on from its present state; ForceGetImageBitmap uses this
// when the wanted item is the one being decoded.
void MainDecodeTask::RunToEnd() {
  if (m_ActiveTask) m_ActiveTask->RunToEnd();
  FinishTask();
}

void MainDecodeTask::CancelTask() {
  ResetActiveTask();
  if (m_Slot) {
    DEBLOG(u"CancelTask");
    m_Slot->SetState(ItemSlot::kNotDecoded);
    if (DecodeBuffer* buffer = m_Slot->Buffer()) {
      // An interrupted fill keeps its in-progress codes, which never read as valid.
      if (buffer == m_Owner->TempBuffer()) {
        m_Slot->SetBuffer(nullptr);
        DEBLOG(u"Give back temp buffer.");
      } else if (buffer == m_Owner->FullBuffer()) {
        m_Slot->SetBuffer(nullptr);
        DEBLOG(u"Give back full image buffer.");
      } else {
        m_Slot->GiveBackBuffer();
      }
    }
  }
  m_Index = 0;
  m_Slot = nullptr;
  m_InWindow = 0;
}

// Reset is not virtual, so it has to be called on the concrete task. Through the QTask pointer
// only the base part would run, leaving the image task's session and file open.
void MainDecodeTask::ResetActiveTask() {
  if (m_ActiveTask == &m_ImageTask) {
    m_ImageTask.Reset();
  } else if (m_ActiveTask == &m_VideoTask) {
    m_VideoTask.Reset();
  }
  m_ActiveTask = nullptr;
}
