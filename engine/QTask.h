// Base of the step-wise decode tasks.
//
// A task is a state machine whose Step does one short piece of work. The decode thread
// runs it in time slices (RunFor); a caller that needs the picture at once runs it to
// its end (RunToEnd). The base holds what every decode shares: the source, the image
// cache to read and fill, the cache descriptor whose pixel block receives the output,
// the two cache flags and the result.
//
// Order of use: the derived reset; set the inputs (paths, cacher, output block, derived
// settings); RunFor repeatedly or RunToEnd until m_RunState is kRunFinished; read
// m_Result, the ticks and the sizes in m_CacheInfo; reset before the next use.
// One thread drives a task at a time; the task has no lock.
#pragma once

#include "engine/ImageCacheInfo.h"
#include "engine/ImageCacheSave.h"
#include "engine/caps/Session.h"
#include "platform/types.h"

class ShareImageCacher;

class QTask {
 public:
  enum RunState : DWORD { kRunNew = 0, kRunRunning = 1, kRunFinished = 2 };
  enum Result : DWORD { kResultNone = 0, kResultFailed = 1, kResultDone = 2 };

  QTask();
  virtual ~QTask();
  QTask(const QTask&) = delete;
  QTask& operator=(const QTask&) = delete;

  // One state of the derived machine: nonzero while work remains, 0 once the task has
  // ended (m_Result set to kResultFailed or kResultDone before).
  virtual int Step() = 0;

  // Runs steps until one ends the task or the tick count reaches `deadline` (checked
  // after each step, unsigned 32-bit comparison), so at least one step runs.
  void RunFor(DWORD deadline);
  // Runs the task to its end; m_Synchronous stays 1 for the steps this drives.
  void RunToEnd();
  // Back to the new state with empty inputs; frees what the task owns.
  void Reset();

  // Points the output pixel block at `capacity` bytes that the task does not own. The
  // derived task sets the stride and size (PrepareOutput) and never writes a picture
  // that does not fit.
  void UseExternalOutput(BYTE* block, DWORD capacity);

  DWORD m_RunState = kRunNew;
  BYTE m_Synchronous = 0;
  DWORD m_StartTick = 0;
  DWORD m_EndTick = 0;
  WCHAR m_Path[MAX_PATH] = {};
  ShareImageCacher* m_Cacher = nullptr;  // not owned; null: no cache read or write
  WCHAR m_PreRenderedPath[MAX_PATH] = {};
  FILETIME m_LastWriteTime = {0, 0};
  ImageCacheInfo m_CacheInfo = {};
  BYTE m_UsedCache = 0;
  BYTE m_NeedSave = 0;
  DWORD m_Result = kResultNone;
  // Bytes the external output block holds; 0 when the task owns its pixel block.
  DWORD m_OutputCapacity = 0;
  // The save of the finished picture to the image cache, while it goes on.
  ImageCacheSave m_CacheSave;

 protected:
  // Looks m_Path up in m_Cacher with the decoders' request; an entry found is in
  // m_CacheInfo. A miss marks the picture to be saved once decoded.
  bool FindInCache();
  // Opens `session` on the JPEG of the entry found when its picture fits the output
  // block (m_UsedCache 1, "Use Cache" logged); its render fails on damaged data.
  // Otherwise, logged when it does not fit, the picture is to be decoded afresh and
  // saved.
  bool OpenCachedPicture(CodecSession& session);
  // After a render of the cached picture failed: the entry is damaged. Like a miss,
  // the picture is to be decoded afresh and saved over the entry (m_UsedCache 0,
  // m_NeedSave 1); logged. The derived task then goes back to its own source.
  void ForgetDamagedCachedPicture();
  // Saves the finished picture to m_Cacher with the decoders' save request when there
  // is a cache and it held no usable entry, a bounded piece a call: the first call
  // begins the save, later ones go on with it. True while the save goes on; a failed
  // save is passed over.
  bool SaveToCacheStep();
  // Readies the output pixel block for a 16-bit picture of width x height: the stride
  // and size of an external block, or a block of the task's own. False, the picture
  // not to be rendered, when it does not fit the external block (logged) or no block
  // of its own can be had.
  bool PrepareOutput(DWORD width, DWORD height);
  // True when the picture (rows rounded up to 4 bytes) fits the external output block;
  // always for a block the task allocates itself.
  bool OutputFits(DWORD width, DWORD height) const;

 private:
  // Whether the picture of the cache entry in m_CacheInfo fits the output block; logs
  // when it does not.
  bool CachedPictureFits() const;
  void Start();
  void Finish();
};
