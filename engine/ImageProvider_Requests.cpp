// The picture requests and list edits of the decode scheduler, all on the UI thread.
#include <cstdint>

#include "DebLog/DebLog.h"
#include "engine/BitmapFile.h"
#include "engine/IAlbumItemSource.h"
#include "engine/ImageProvider.h"
#include "engine/ValidatedReadScope.h"
#include "foundation/CountedBlock.h"
#include "platform/clock.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\ImageProvider";
constexpr DWORD kPreDecodedItems = 4;

#define PROVIDER_ELOG() DEBLOG(u"elog %s %d", kSourceName, __LINE__)

// A picture of these sizes fits a decode buffer; a reader that sees sizes that do not
// fit has read them while a writer was taking the buffer over.
bool FitsDecodeBuffer(DWORD width, DWORD height) {
  return static_cast<std::uint64_t>(PixelRowBytes(width)) * height <= kDecodeBufferBytes;
}

// The BMP of a buffer's picture, with its source size; the caller has made sure that no
// writer touches the buffer.
bool BitmapOfBuffer(const DecodeBuffer& buffer, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth,
                    DWORD* sourceHeight) {
  *sourceWidth = buffer.m_SourceWidth.load(std::memory_order_relaxed);
  *sourceHeight = buffer.m_SourceHeight.load(std::memory_order_relaxed);
  return ImageProvider::MakeBitmapFile(buffer.m_TextureWidth.load(std::memory_order_relaxed),
                                       buffer.m_TextureHeight.load(std::memory_order_relaxed), buffer.m_Data, bmp,
                                       bmpSize);
}

}  // namespace

bool ImageProvider::MakeBitmapFile(DWORD width, DWORD height, const BYTE* pixels, BYTE** bmp, DWORD* bmpSize) {
  return ProviderBitmapFile(width, height, pixels).HandOut(bmp, bmpSize);
}

bool ImageProvider::GetImageBitmap(DWORD index, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth,
                                   DWORD* sourceHeight) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  const DWORD start = GetTickCount();
  DEBLOG(u"GetImageBitmap %u", index);
  if (index >= m_ItemCount) {
    PROVIDER_ELOG();
    return false;
  }
  const DecodeBuffer* buffer = m_Slots[index].Buffer();
  if (!buffer) {
    DEBLOG(u"Not decoded.");
    return false;
  }
  if (!buffer->HoldsPictureOf(index)) {
    DEBLOG(u"Buffer begin code invalid.");
    return false;
  }
  *sourceWidth = buffer->m_SourceWidth.load(std::memory_order_relaxed);
  *sourceHeight = buffer->m_SourceHeight.load(std::memory_order_relaxed);
  const DWORD width = buffer->m_TextureWidth.load(std::memory_order_relaxed);
  const DWORD height = buffer->m_TextureHeight.load(std::memory_order_relaxed);
  if (!FitsDecodeBuffer(width, height)) {
    DEBLOG(u"Buffer end code invalid.");
    return false;
  }

  CountedBlock file;
  {
    // The decode thread may take the buffer over during the copy; the test below
    // throws such a copy away.
    ValidatedReadScope copyMayBeTorn;
    file = ProviderBitmapFile(width, height, buffer->m_Data);
  }
  if (!file) {
    PROVIDER_ELOG();
    return false;
  }
  // The slot must still name the buffer: one it gave up after an unfinished fill reads
  // index and index for a moment when a fill for index - 1 begins.
  if (!buffer->StillHoldsPictureOf(index) || m_Slots[index].Buffer() != buffer) {
    DEBLOG(u"Buffer end code invalid.");
    return false;  // the torn copy is freed with its owner
  }
  DEBLOG(u"GetImageBitmap %u", GetTickCount() - start);
  return file.HandOut(bmp, bmpSize);
}

bool ImageProvider::ForceGetImageBitmap(DWORD index, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth,
                                        DWORD* sourceHeight) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (GetImageBitmap(index, bmp, bmpSize, sourceWidth, sourceHeight)) return true;
  if (index >= m_ItemCount) {
    PROVIDER_ELOG();
    return false;
  }
  const DWORD t0 = GetTickCount();
  DEBLOG(u"ForceGetImageBitmap %u", index);
  Pause(TRUE);
  const DWORD t1 = GetTickCount();

  ItemSlot& slot = m_Slots[index];
  bool result = false;
  const DecodeBuffer* held = slot.Buffer();
  if (!held || !held->HoldsPictureOf(index)) {
    if (!m_MainTask.IsDecoding(index)) m_MainTask.InitTask(index, m_Cacher);
    const bool inTempBuffer = slot.Buffer() == m_TempBuffer;
    m_MainTask.RunToEnd();
    // A decode that found no pool buffer ran in the temp buffer, which still holds the
    // picture while the decode thread is paused: hand it out rather than report an item
    // that decodes as a failure.
    if (inTempBuffer && slot.State() == ItemSlot::kDecoded) {
      result = BitmapOfBuffer(*m_TempBuffer, bmp, bmpSize, sourceWidth, sourceHeight);
    }
  }
  if (!result) {
    held = slot.Buffer();
    if (held && held->HoldsPictureOf(index)) result = BitmapOfBuffer(*held, bmp, bmpSize, sourceWidth, sourceHeight);
  }

  const DWORD t2 = GetTickCount();
  ResumeIfActivated();
  const DWORD t3 = GetTickCount();
  DEBLOG(u"ForceGetImageBitmap %d - %u %u %u", result ? 1 : 0, t1 - t0, t2 - t1, t3 - t2);
  return result;
}

bool ImageProvider::GetFullImageBitmap(DWORD index, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth,
                                       DWORD* sourceHeight, DWORD* displayWidth, DWORD* displayHeight) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"GetFullImageBitmap %u", index);
  if (index >= m_ItemCount) {
    PROVIDER_ELOG();
    return false;
  }
  const DWORD t0 = GetTickCount();
  Pause(TRUE);
  const DWORD t1 = GetTickCount();

  if (m_FullTask.IsIdle() || m_FullTask.Index() != index) m_FullTask.InitTask(index);
  m_FullTask.RunToEnd();
  const bool done = m_FullTask.State() == FullImageDecodeTask::kDone;
  bool made = false;
  if (done) {
    *displayWidth = m_FullTask.DisplayWidth();
    *displayHeight = m_FullTask.DisplayHeight();
    made = BitmapOfBuffer(*m_FullBuffer, bmp, bmpSize, sourceWidth, sourceHeight);
  }

  const DWORD t2 = GetTickCount();
  ResumeIfActivated();
  const DWORD t3 = GetTickCount();
  DEBLOG(u"GetFullImageBitmap %d %d - %u %u %u", done ? 1 : 0, made ? 1 : 0, t1 - t0, t2 - t1, t3 - t2);
  return done && made;
}

void ImageProvider::PreDecode() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (!m_ItemSource) return;
  const DWORD count = m_ItemSource->GetCount();
  for (DWORD i = 0; i < count && i < kPreDecodedItems; ++i) {
    m_MainTask.InitTask(i, m_Cacher);
    m_MainTask.RunToEnd();
  }
}

void ImageProvider::CancelTasksDueToItemRemove(LONG index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"CancelTasksDueToItemRemove");
  if (m_MainTask.HasActiveTask() && static_cast<LONG>(m_MainTask.Index()) >= index) {
    DEBLOG(u"Cancel main decode task.");
    m_MainTask.CancelTask();
  }
  if (!m_FullTask.IsIdle() && static_cast<LONG>(m_FullTask.Index()) >= index) {
    DEBLOG(u"Cancel full image decode task.");
    m_FullTask.CancelTask();
  }
}

void ImageProvider::RemoveItem(DWORD index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (index >= m_ItemCount) return;
  DEBLOG(u"RemoveItem %u", index);
  CancelTasksDueToItemRemove(static_cast<LONG>(index));
  m_Slots[index].Clear();
  for (DWORD j = index + 1; j < m_ItemCount; ++j) {
    DecodeBuffer* buffer = m_Slots[j].Buffer();
    if (buffer) buffer->LowerCodes();
    m_Slots[j - 1].SetState(m_Slots[j].State());
    m_Slots[j - 1].SetBuffer(buffer);
  }
  if (index != m_ItemCount - 1) {
    m_Slots[m_ItemCount - 1].SetState(ItemSlot::kNotDecoded);
    m_Slots[m_ItemCount - 1].SetBuffer(nullptr);  // moved down, not given back
  }
  --m_ItemCount;
  if (m_ItemCount == 0) {
    m_CurrentItem = 0;
    return;
  }
  if (m_CurrentItem.load() >= m_ItemCount) {
    m_CurrentItem = m_ItemCount - 1;
    m_MainDoneIndex = -1;
    m_FullDoneIndex = -1;
  }
}
