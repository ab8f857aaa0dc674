// A save of a rendered texture to the image cache, a bounded piece at a time: the
// JPEG encoding runs as a kit task a step at a time, then the entry is made and
// stored in one more step. The one-call ShareImageCacher::SaveImageCache runs the
// same steps at once.
#pragma once

#include "caps/caps.h"
#include "engine/ImageCacheInfo.h"
#include "engine/caps/Session.h"
#include "platform/types.h"

class FileCache;
class ShareImageCacher;

class ImageCacheSave {
 public:
  ImageCacheSave() = default;
  ~ImageCacheSave() { Cancel(); }
  ImageCacheSave(const ImageCacheSave&) = delete;
  ImageCacheSave& operator=(const ImageCacheSave&) = delete;

  // Starts saving info's pixel block under the key of (path, time): logs the start,
  // starts the store and the encoding. False, logged, when the save cannot start. The
  // path and the info must stay until the save has ended; afterwards the info holds
  // the JPEG buffer, whatever the outcome.
  bool Begin(ShareImageCacher& cacher, LPCWSTR path, const FILETIME& lastWriteTime, ImageCacheInfo& info);
  // One piece of the save; true while work remains.
  bool Step();
  // Whether nothing has begun since construction or the last Cancel.
  bool Idle() const { return m_Phase == Phase::kIdle; }
  // Whether the entry was stored.
  bool Succeeded() const { return m_Succeeded; }
  // Drops a save under way, storing nothing; back to idle.
  void Cancel();

 private:
  enum class Phase { kIdle, kEncoding, kStoring, kEnded };

  bool Store();
  bool Fail();

  Phase m_Phase = Phase::kIdle;
  bool m_Succeeded = false;
  FileCache* m_Cache = nullptr;
  LPCWSTR m_Path = nullptr;
  FILETIME m_LastWriteTime = {0, 0};
  ImageCacheInfo* m_Info = nullptr;
  CapsRawImage m_Raw = {};  // the pixel block as the encoder's source
  CodecSession m_Session = {};
  CapsTask* m_Task = nullptr;
  DWORD m_StartTick = 0;
};
