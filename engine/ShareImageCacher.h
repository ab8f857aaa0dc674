// The service's door to the shared image cache: starts the store on first use,
// turns a rendered 16-bit texture into a cache entry (a 40-byte header and a JPEG
// made by the imaging kit) and stores it, and reads an entry back, checks it and
// hands out its JPEG. One lives in each media module; the decode thread and the UI
// thread share it.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/ImageCacheInfo.h"
#include "platform/types.h"

class FileCache;

// Logs that the picture of `path`'s cache entry failed to render, its JPEG damaged,
// and is decoded afresh from its source.
void LogDamagedCachedPicture(LPCWSTR path);

class ShareImageCacher {
 public:
  // Milliseconds between two attempts to start a store that failed to start.
  static constexpr DWORD kStartRetryMs = 1000;

  ShareImageCacher() = default;
  ~ShareImageCacher() { Release(); }
  ShareImageCacher(const ShareImageCacher&) = delete;
  ShareImageCacher& operator=(const ShareImageCacher&) = delete;

  // Starts the store unless it runs already. Two threads may call it at once: one
  // starts the store while the other waits for the outcome. After a failed start
  // "ShareImageCacher invalid." is logged once, and the start is tried again at most
  // once every kStartRetryMs until it succeeds; meanwhile saves and reads fail at once.
  bool Init();
  // Tears the store down and forgets it; nothing when there is none.
  void Release();

  // Encodes the info's pixel block as JPEG and stores the entry under the key of
  // (path, time), all at once (ImageCacheSave does it a step at a time). Afterwards
  // the info holds the JPEG buffer, whatever the outcome.
  bool SaveImageCache(LPCWSTR path, const FILETIME& lastWriteTime, ImageCacheInfo& info);
  // Reads and checks the entry of (path, time) against the request in the info's
  // first three words; on success the info holds the entry's sizes and a new JPEG.
  bool GetImageCache(LPCWSTR path, const FILETIME& lastWriteTime, ImageCacheInfo& info);

  // The store, started when it runs not yet; null when it cannot be started.
  FileCache* StartedStore();

 private:
  std::atomic<FileCache*> m_FileCache{nullptr};  // null until a start succeeds
  std::mutex m_StartLock;                        // held through a start, guards what follows
  bool m_StartFailed = false;                    // since the last successful start
  DWORD m_FailedStartTick = 0;                   // when the last start failed
};
