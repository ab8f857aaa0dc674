#include "engine/ShareImageCacher.h"

#include <cstring>
#include <new>

#include "DebLog/DebLog.h"
#include "engine/FileCache.h"
#include "engine/ImageCacheEntry.h"
#include "engine/ImageCacheSave.h"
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

void LogDamagedCachedPicture(LPCWSTR path) { DEBLOG(u"Cached picture of %s is damaged, decoded afresh.", path); }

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
  ImageCacheSave save;
  if (!save.Begin(*this, path, lastWriteTime, info)) return false;
  while (save.Step()) {
  }
  return save.Succeeded();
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
