/*
 * Decodes the pictures around the current item on a background thread, into a pool of buffers, and
 * then the current item's full image. The UI thread sets the list and the current item; Step reads
 * that item and alternates slices of the main and full-image tasks. Each task has a done index,
 * which moving the current item sets to -1; when both equal the current item, the thread pauses
 * until it is resumed. Replacing the list or the pool touches slots and tasks that Step uses, so
 * the thread must not be decoding meanwhile.
 */
#include "engine/ImageProvider.h"

#include "DebLog/DebLog.h"
#include "engine/DecodeWindow.h"
#include "engine/IAlbumItemSource.h"
#include "platform/clock.h"

namespace {

constexpr int kThreadPriority = 4;
// How many items on each side of the current one must hold their pictures before the
// full-image task runs.
constexpr LONG kFullImageNeighbours = 2;

}  // namespace

ImageProvider::ImageProvider() : AcThread(u"ImageProvider", kThreadPriority) {
  DEBLOG(u"ImageProvider::ImageProvider");
}

ImageProvider::~ImageProvider() {
  DEBLOG(u"ImageProvider::~ImageProvider");
  // The tasks cancel themselves and the pool frees itself as the members are destroyed.
  Deinit();
}

// Takes off the temporary and full-image buffers, then rounds down to an odd number so that the
// current item can have equally many neighbours on each side: 10 buffers give 8, then 7, and 9
// give 7. It needs at least 3 buffers, since 2 would give 0 and the decrement would wrap; Init
// calls it only after the kMinBuffers test.
DWORD ImageProvider::WindowSizeFor(DWORD buffers) {
  DWORD size = buffers - 2;
  if (size % 2 == 0) --size;
  return size;
}

void ImageProvider::Init(IAlbumItemSource* itemSource, DecodeFinishedListener* listener,
                         CZAVVideoThumnail* thumbnailer, ShareImageCacher* cacher) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"ImageProvider::Init");
  m_ItemSource = itemSource;
  m_Listener = listener;
  m_Thumbnailer = thumbnailer;
  m_Cacher = cacher;

  if (m_BufferSource.BufferCount() > 0) {
    // A second Init rebuilds the pool: no task or slot may keep a record of the old one.
    m_MainTask.CancelTask();
    m_FullTask.CancelTask();
    ForgetPoolBuffers();
  }
  const DWORD buffers = m_BufferSource.Create();
  if (buffers >= kMinBuffers) {
    m_TempBuffer = m_BufferSource.Acquire();
    m_FullBuffer = m_BufferSource.Acquire();
    m_SensitiveBufferCount = WindowSizeFor(buffers);
    DEBLOG(u"Sensitive Buffers Count = %u", m_SensitiveBufferCount);
  } else {
    DEBLOG(u"Can not create enough buffers ! %u", buffers);
    Deinit();
  }
}

void ImageProvider::Deinit() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"ImageProvider::Deinit");
  // The thread is stopped first because Step uses the tasks, slots and buffers taken down below.
  // The slots and members then forget their buffers before the pool is destroyed, so no pointer
  // into it remains.
  Stop(TRUE);
  CancelAllTasks();
  if (m_TempBuffer) m_TempBuffer->m_InUse = 0;
  if (m_FullBuffer) m_FullBuffer->m_InUse = 0;
  ForgetPoolBuffers();
  m_BufferSource.Destroy();
  // With no items left no slot keeps a state either, so a later list starts clean.
  for (ItemSlot& slot : m_Slots) slot.SetState(ItemSlot::kNotDecoded);
  m_Activated = 1;
  m_MainDoneIndex = -1;
  m_FullDoneIndex = -1;
  m_SensitiveBufferCount = 0;
  m_ItemSource = nullptr;
  m_Listener = nullptr;
  m_Thumbnailer = nullptr;
  m_Cacher = nullptr;
  m_ItemCount = 0;
  m_CurrentItem = 0;
}

void ImageProvider::ForgetPoolBuffers() {
  for (ItemSlot& slot : m_Slots) slot.SetBuffer(nullptr);
  m_TempBuffer = nullptr;
  m_FullBuffer = nullptr;
}

void ImageProvider::CancelAllTasks() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"CancelAllTasks");
  m_MainTask.CancelTask();
  m_FullTask.CancelTask();
}

void ImageProvider::ResetItems() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (!m_ItemSource) return;
  CancelAllTasks();
  DWORD count = m_ItemSource->GetCount();
  // Runs over the old count, before m_ItemCount changes: when a list shrinks from 50 items to 10,
  // slots 10 to 49 are cleared too and cannot show stale states if the list grows again.
  for (DWORD i = 0; i < m_ItemCount; ++i) m_Slots[i].Clear();
  if (count > kMaxItems) count = kMaxItems;
  m_ItemCount = count;
  DEBLOG(u"ImageProvider itemsCount %u", m_ItemCount);
  // Not SetCurrentItem: its Resume would end the pause that the caller holds for the
  // list reload and for PreDecode after it, and the thread would decode beside them.
  MoveCurrentItem(0);
}

void ImageProvider::SetCurrentItem(DWORD index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (MoveCurrentItem(index) && m_Activated) Resume();
}

// An index past the end becomes the last item, so 9 in a list of 5 gives 4. Both done indices are
// reset even when the item stays the same, which makes Step look for work again. False means the
// list is empty and there is nothing to resume for.
bool ImageProvider::MoveCurrentItem(DWORD index) {
  if (m_ItemCount == 0) {
    m_CurrentItem = 0;
    return false;
  }
  m_CurrentItem = index < m_ItemCount ? index : m_ItemCount - 1;
  m_MainDoneIndex = -1;
  m_FullDoneIndex = -1;
  DEBLOG(u"ImageProvider currentItem %u", m_CurrentItem.load());
  return true;
}

void ImageProvider::Activate() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_Activated = 1;
  DEBLOG(u"ImageProvider::Activate");
  Resume();
}

void ImageProvider::Deactivate() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_Activated = 0;
  DEBLOG(u"ImageProvider::Deactivate");
  Pause(FALSE);
}

void ImageProvider::ResumeIfActivated() {
  if (m_Activated) Resume();
}

bool ImageProvider::IsImageCorrupt(DWORD index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (index >= m_ItemCount) {
    DEBLOG(u"ImageProvider::IsImageCorrupt NG index: %u/%u", index, m_ItemCount);
    return false;
  }
  // An item that has not been decoded yet is not reported as corrupt; only a failed decode counts.
  return m_Slots[index].State() == ItemSlot::kFailed;
}

MediaType ImageProvider::ReadItemPath(DWORD index, WCHAR (&path)[MAX_PATH]) const {
  // The empty path and the image type are set beforehand, so they stand as the result when the
  // source fails without writing anything.
  path[0] = 0;
  MediaType type = kMediaImage;
  if (!m_ItemSource->GetItemPath(static_cast<LONG>(index), path, &type)) {
    DEBLOG(u"Fetal. Can not get file info %d/%d !", static_cast<LONG>(index), static_cast<LONG>(m_ItemCount));
  }
  // Ends the string even if the source filled all MAX_PATH units.
  path[MAX_PATH - 1] = 0;
  return type;
}

DecodeWindow ImageProvider::WindowAround(DWORD current) const {
  return DecodeWindow::Around(current, m_SensitiveBufferCount, m_ItemCount);
}

bool ImageProvider::ReadItemCacheInfo(DWORD index, WCHAR (&path)[MAX_PATH], DWORD* width, DWORD* height) {
  return m_ItemSource->GetItemCacheInfo(static_cast<LONG>(index), path, width, height);
}

// Searches outwards from the current item, trying the following item before the preceding one at
// each distance. With current 5 and a window of 3 to 7 the order is 5, 6, 4, 7, 3; outside the
// window, 8 comes before 2. False means that no item qualifies.
bool ImageProvider::FindNextItemToDecode(LONG current, LONG lo, LONG hi, DWORD* index, BYTE* inWindow) {
  const LONG count = static_cast<LONG>(m_ItemCount);
  // Inside the window, what counts is holding a buffer: an item decoded earlier that has lost its
  // buffer is chosen again, but a failed one is not.
  auto needsPicture = [this](LONG i) {
    return m_Slots[i].Buffer() == nullptr && m_Slots[i].State() != ItemSlot::kFailed;
  };
  // Outside the window a missing buffer is not enough, as the pool cannot hold every item.
  // Requiring the untried state keeps the search from choosing the same far items over and over.
  auto neverTried = [this](LONG i) { return m_Slots[i].State() == ItemSlot::kNotDecoded; };
  auto found = [&](LONG i, BYTE window) {
    *index = static_cast<DWORD>(i);
    *inWindow = window;
    return true;
  };

  if (current >= 0 && current < count && needsPicture(current)) return found(current, 1);
  // The longer side sets the distance because a window may be lopsided near the ends of the list.
  // For current 1 in a window of 0 to 4 the reach is 3, and the bounds tests skip the missing
  // items on the left: 1, 2, 0, 3, 4.
  const LONG reach = hi - current > current - lo ? hi - current : current - lo;
  for (LONG d = 1; d <= reach; ++d) {
    if (current + d <= hi && needsPicture(current + d)) return found(current + d, 1);
    if (current - d >= lo && needsPicture(current - d)) return found(current - d, 1);
  }
  const LONG outside = DecodeWindow{lo, hi}.OutsideReach(m_ItemCount);
  for (LONG d = 1; d <= outside; ++d) {
    if (hi + d < count && neverTried(hi + d)) return found(hi + d, 0);
    if (lo - d >= 0 && neverTried(lo - d)) return found(lo - d, 0);
  }
  return false;
}

// True when the current item and up to two on each side hold finished pictures. The range is
// clipped to the list: of 10 items, current 0 checks 0 to 2 and current 9 checks 7 to 9.
bool ImageProvider::NeighbourhoodReady(DWORD current) const {
  const LONG c = static_cast<LONG>(current);
  const LONG first = c - kFullImageNeighbours > 0 ? c - kFullImageNeighbours : 0;
  const LONG last = c + kFullImageNeighbours < static_cast<LONG>(m_ItemCount) ? c + kFullImageNeighbours
                                                                             : static_cast<LONG>(m_ItemCount) - 1;
  for (LONG i = first; i <= last; ++i) {
    // Only the end code: a buffer being filled for i carries i + 1 there.
    const DecodeBuffer* buffer = m_Slots[i].Buffer();
    if (!buffer || buffer->m_EndCode.load(std::memory_order_relaxed) != static_cast<DWORD>(i)) return false;
  }
  return true;
}

BOOL ImageProvider::Step() {
  if (m_ItemCount == 0) {
    Pause(FALSE);
    return TRUE;
  }
  if (IsPauseRequested()) return TRUE;
  while (!IsStopRequested()) {
    // Read once per pass, so that the comparison and the done mark below refer to the same item
    // even if the UI thread moves on.
    const DWORD current = m_CurrentItem.load();
    if (m_MainDoneIndex.load() != static_cast<LONG>(current)) {
      // Either advances the running decode by one slice or sets up the next one, whose first slice
      // waits for the next pass. An InitTask that returns 0 is taken to mean that nothing is left
      // to decode around this item.
      if (m_MainTask.HasActiveTask()) {
        m_MainTask.RunFor(GetTickCount() + kMainSliceMs);
      } else if (!m_MainTask.InitTask(MainDecodeTask::kChooseItem, m_Cacher) && m_CurrentItem.load() == current) {
        // A current item moved meanwhile by the UI thread is not marked done.
        m_MainDoneIndex = static_cast<LONG>(current);
        DEBLOG(u"Finish main decode task for current. %d", static_cast<LONG>(current));
      }
    }
    // Checked between the two tasks so that a pause or stop need not wait for a full-image slice
    // as well.
    if (IsPauseRequested() || IsStopRequested()) return TRUE;

    StepFullImageTask();

    // Read afresh, since the current item may have moved during the pass; comparing with the old
    // value could pause the thread with the new item still undecoded.
    const LONG now = static_cast<LONG>(m_CurrentItem.load());
    if (m_MainDoneIndex.load() == now && m_FullDoneIndex.load() == now) {
      DEBLOG(u"Finish all decode task for current.");
      Pause(FALSE);
      return TRUE;
    }
    if (IsPauseRequested()) return TRUE;
  }
  return TRUE;
}

// Gives the full image its turn only once the neighbourhood is ready. If the neighbourhood is not
// ready, a decode for another item is cancelled, while one for the current item is kept with its
// progress and simply gets no slice.
void ImageProvider::StepFullImageTask() {
  const DWORD current = m_CurrentItem.load();
  if (m_FullDoneIndex.load() == static_cast<LONG>(current)) return;
  const bool ready = NeighbourhoodReady(current);
  const bool onCurrent = !m_FullTask.IsIdle() && m_FullTask.Index() == current;
  if (ready && onCurrent) {
    // A failed decode also counts as finished, so it is not retried while the item stays current.
    // The outcome is noticed on the call after the slice that ended the decode.
    if (m_FullTask.State() == FullImageDecodeTask::kDone || m_FullTask.State() == FullImageDecodeTask::kFailed) {
      m_FullDoneIndex = static_cast<LONG>(current);
      DEBLOG(u"Finish full image decode task for current. %d", static_cast<LONG>(current));
    } else {
      m_FullTask.RunFor(GetTickCount() + kFullSliceMs);
    }
  } else if (ready) {
    // Reached when the task is idle or still set up for another item; InitTask cancels that one
    // itself.
    m_FullTask.InitTask(current);
  } else if (!m_FullTask.IsIdle() && m_FullTask.Index() != current) {
    DEBLOG(u"Current index not match. Cancel FullImageDecodeTask.");
    m_FullTask.CancelTask();
  }
}
