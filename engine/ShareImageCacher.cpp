#include "engine/ShareImageCacher.h"

#include <cstring>
#include <new>

#include "DebLog/DebLog.h"
#include "engine/FileCache.h"
#include "engine/ImageCacheEntry.h"
#include "engine/caps/ErrorLocation.h"
#include "engine/caps/Session.h"
#include "foundation/CountedBlock.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr WCHAR kCacheFolder[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\";

constexpr const WCHAR* kSource = u".\\ShareImageCacher";

// Creates the cache folder level by level; folders that exist already are fine.
void CreateCacheFolder() {
  WCHAR folder[MAX_PATH];
  const std::size_t length = std::char_traits<WCHAR>::length(kCacheFolder);
  for (std::size_t i = 0; i < length; ++i) {
    if (kCacheFolder[i] != u'\\') continue;
    std::memcpy(folder, kCacheFolder, i * sizeof(WCHAR));
    folder[i] = 0;
    CreateDirectoryW(folder, nullptr);  // the empty name before the first backslash just fails
  }
  CreateDirectoryW(kCacheFolder, nullptr);
}

}  // namespace

bool ShareImageCacher::Init() {
  if (m_FileCache.load(std::memory_order_acquire)) return true;
  // The first use may come from the decode thread and the UI thread at once: one
  // starts the store, the other waits and takes the outcome.
  std::lock_guard<std::mutex> guard(m_StartLock);
  if (m_FileCache.load(std::memory_order_acquire)) return true;
  // After a failed start the next one waits a while: a store that cannot be used
  // now is not tried again on every save and read.
  const DWORD now = GetTickCount();
  if (m_StartFailed && now - m_FailedStartTick < kStartRetryMs) return false;
  FileCache* cache = new (std::nothrow) FileCache;
  if (cache) {
    CreateCacheFolder();
    if (!cache->Init()) {
      delete cache;
      cache = nullptr;
    }
  }
  if (!cache) {
    CODEC_LOG(kSource);
    if (!m_StartFailed) DEBLOG(u"ShareImageCacher invalid.");  // once until a start succeeds
    m_StartFailed = true;
    m_FailedStartTick = now;
    return false;
  }
  m_StartFailed = false;
  m_FileCache.store(cache, std::memory_order_release);
  return true;
}

void ShareImageCacher::Release() { delete m_FileCache.exchange(nullptr, std::memory_order_acq_rel); }

FileCache* ShareImageCacher::StartedStore() {
  Init();
  return m_FileCache.load(std::memory_order_acquire);
}

bool ShareImageCacher::SaveImageCache(LPCWSTR path, const FILETIME& lastWriteTime, ImageCacheInfo& info) {
  const DWORD startTick = GetTickCount();
  DEBLOG(u"SaveImageCache %s", path);
  FileCache* cache = StartedStore();
  if (!cache) return false;

  CapsRawImage raw{info.pixels.AsCapsBuffer(), static_cast<int32_t>(info.cachedWidth),
                   static_cast<int32_t>(info.cachedHeight), static_cast<int32_t>(info.pixels.stride),
                   CAPS_COLOUR_RGB565_INPUT};
  CodecSession session = {};
  if (!session.OpenRawImage(&raw)) {
    CODEC_LOG(kSource);
    return false;
  }
  CapsBufferDestroy(info.jpeg);
  if (CapsBufferCreate(0, &info.jpeg) != CERR_OK) {  // leaves the info without a JPEG
    CODEC_LOG(kSource);
    return false;
  }
  const CapsResult encoded = CapsSessionEncodeToBuffer(session.session, info.jpeg, 0, raw.width, raw.height, 1, 1, nullptr);
  if (encoded != CERR_OK) {
    CODEC_LOG_VALUE(CapsResultNumber(encoded), kSessionSource);
    CODEC_LOG(kSource);
    return false;
  }
  session.Close();  // the kit's memory goes back before the entry is made

  const DWORD jpegBytes = info.jpeg->size;
  CodecBuffer entry = {};
  if (jpegBytes > UINT32_MAX - sizeof(ImageCacheEntryHeader) ||
      !entry.Allocate(jpegBytes + sizeof(ImageCacheEntryHeader))) {
    CODEC_LOG(kSource);
    return false;
  }
  const ImageCacheEntryHeader header = MakeImageCacheEntryHeader(info, jpegBytes);
  std::memcpy(entry.data, &header, sizeof header);
  if (jpegBytes > 0) std::memcpy(entry.data + sizeof header, info.jpeg->data, jpegBytes);

  const DWORD pushTick = GetTickCount();
  if (!cache->Push(path, lastWriteTime, entry.data, entry.size)) {
    CODEC_LOG(kSource);
    return false;
  }
  DEBLOG(u"Cache Size: %d", entry.size);
  DEBLOG(u"SaveImageCache %u %u", pushTick - startTick, GetTickCount() - pushTick);
  return true;
}

bool ShareImageCacher::GetImageCache(LPCWSTR path, const FILETIME& lastWriteTime, ImageCacheInfo& info) {
  const DWORD startTick = GetTickCount();
  DEBLOG(u"GetImageCache %s", path);
  FileCache* cache = StartedStore();
  if (!cache) return false;
  BYTE* block = nullptr;
  DWORD size = 0;
  const bool read = cache->GetCacheDirect(path, lastWriteTime, &block, &size);
  const CountedBlock entry(block, size);  // freed on every path
  if (!read) {
    CODEC_LOG(kSource);
    return false;
  }
  if (!ReadImageCacheEntry(entry.Get(), size, info)) return false;
  DEBLOG(u"GetImageCache %u", GetTickCount() - startTick);
  return true;
}
