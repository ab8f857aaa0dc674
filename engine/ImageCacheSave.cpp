/*
 * Encodes a rendered pixel block as a JPEG and stores it in the image cache behind an entry
 * header. Begin opens the encoder session and creates the encoding task, Step advances that task
 * and later calls Store, and m_Phase records which piece comes next. Failures lead to the ended
 * phase with m_Succeeded false, while Cancel releases the encoder and returns to idle.
 */
#include "engine/ImageCacheSave.h"

#include <cstdint>
#include <cstring>

#include "DebLog/DebLog.h"
#include "engine/FileCache.h"
#include "engine/ImageCacheEntry.h"
#include "engine/ShareImageCacher.h"
#include "engine/caps/ErrorLocation.h"
#include "platform/clock.h"

namespace {

constexpr const WCHAR* kSource = u".\\ShareImageCacher";

}  // namespace

bool ImageCacheSave::Begin(ShareImageCacher& cacher, LPCWSTR path, const FILETIME& lastWriteTime,
                           ImageCacheInfo& info) {
  Cancel();
  m_Phase = Phase::kEnded;  // until the encoding runs
  m_StartTick = GetTickCount();
  DEBLOG(u"SaveImageCache %s", path);
  m_Cache = cacher.StartedStore();
  if (!m_Cache) return false;
  m_Path = path;
  m_LastWriteTime = lastWriteTime;
  m_Info = &info;
  m_Raw = CapsRawImage{info.pixels.AsCapsBuffer(), static_cast<int32_t>(info.cachedWidth),
                       static_cast<int32_t>(info.cachedHeight), static_cast<int32_t>(info.pixels.stride),
                       CAPS_COLOUR_RGB565_INPUT};
  if (!m_Session.OpenRawImage(&m_Raw)) return Fail();
  // A JPEG left by an earlier read or save is destroyed first, since the info holds just one. If
  // creation fails, the pointer is nulled so that a later Reset does not meet the destroyed
  // buffer.
  CapsBufferDestroy(info.jpeg);
  if (CapsBufferCreate(0, &info.jpeg) != CERR_OK) {  // leaves the info without a JPEG
    info.jpeg = nullptr;
    m_Session.Close();
    return Fail();
  }
  const CapsResult encoding =
      CapsSessionEncodeToBuffer(m_Session.session, info.jpeg, 0, m_Raw.width, m_Raw.height, 1, 1, &m_Task);
  if (encoding != CERR_OK) {
    CODEC_LOG_RESULT(encoding, kSessionSource);
    m_Session.Close();
    return Fail();
  }
  m_Phase = Phase::kEncoding;
  return true;
}

bool ImageCacheSave::Step() {
  switch (m_Phase) {
    case Phase::kEncoding: {
      const CapsResult result = CapsTaskStep(m_Task);
      // CERR_OK means the encoder has more to do, and CRES_TASK_COMPLETE that the JPEG is whole;
      // other results are failures.
      if (result == CERR_OK) return true;
      ReleaseCapsTask(&m_Task);
      m_Session.Close();  // the kit's memory goes back before the entry is made
      if (result != CRES_TASK_COMPLETE) {
        CODEC_LOG_RESULT(result, kSessionSource);
        return Fail();
      }
      // Returns true although the encoding is over, which gives the store its own call to Step.
      m_Phase = Phase::kStoring;
      return true;
    }
    case Phase::kStoring:
      m_Succeeded = Store();
      m_Phase = Phase::kEnded;
      return false;
    default:
      return false;
  }
}

bool ImageCacheSave::Store() {
  const DWORD jpegBytes = m_Info->jpeg->size;
  CodecBuffer entry = {};
  // Keeps the total within 32 bits: with the 40-byte header, 4294967255 JPEG bytes still fit, and
  // one more would wrap the sum to 0.
  if (jpegBytes > UINT32_MAX - sizeof(ImageCacheEntryHeader) ||
      !entry.Allocate(jpegBytes + sizeof(ImageCacheEntryHeader))) {
    CODEC_LOG(kSource);
    return false;
  }
  const ImageCacheEntryHeader header = MakeImageCacheEntryHeader(*m_Info, jpegBytes);
  std::memcpy(entry.data, &header, sizeof header);
  if (jpegBytes > 0) std::memcpy(entry.data + sizeof header, m_Info->jpeg->data, jpegBytes);

  const DWORD pushTick = GetTickCount();
  if (!m_Cache->Push(m_Path, m_LastWriteTime, entry.data, entry.size)) {
    CODEC_LOG(kSource);
    return false;
  }
  DEBLOG(u"Cache Size: %d", entry.size);
  // The first figure runs from Begin to the push, including time between steps; the second is the
  // push alone. Unsigned subtraction keeps both right when the tick count wraps.
  DEBLOG(u"SaveImageCache %u %u", pushTick - m_StartTick, GetTickCount() - pushTick);
  return true;
}

bool ImageCacheSave::Fail() {
  CODEC_LOG(kSource);
  m_Phase = Phase::kEnded;
  return false;
}

void ImageCacheSave::Cancel() {
  // The task was created on the session, so it is released before the session closes, as in Step.
  ReleaseCapsTask(&m_Task);
  m_Session.Close();
  m_Phase = Phase::kIdle;
  m_Succeeded = false;
  m_Cache = nullptr;
  m_Path = nullptr;
  m_Info = nullptr;
}
