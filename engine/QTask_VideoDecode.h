// The decode task of a video item: the item's image cache entry when there is a
// usable one, otherwise a thumbnail from the system video thumbnailer, rendered step
// by step through the imaging kit into an RGB565 picture in the task's output block
// (256 × 256 for a new thumbnail) and saved to the image cache when newly made.
#pragma once

#include "caps/caps.h"
#include "engine/QTask.h"
#include "engine/caps/Session.h"
#include "foundation/ScopedBitmap.h"
#include "platform/gdi.h"

class CZAVVideoThumnail;

class QTask_VideoDecode : public QTask {
 public:
  // The size a new thumbnail is asked for and rendered at.
  static constexpr DWORD kThumbnailSide = 256;

  QTask_VideoDecode() = default;
  ~QTask_VideoDecode() override;

  // Steps 0 to 9: open the file and read its time, look the cache up, open the cached
  // JPEG or grab a thumbnail and open its bitmap, prepare the output, render through a
  // kit task, save a new picture.
  int Step() override;
  // Back to step 0: destroys the kit task, closes the session, deletes the bitmap,
  // forgets the thumbnailer, then resets the base.
  void Reset();

  CZAVVideoThumnail* m_Thumbnailer = nullptr;  // not owned; set for each decode
  DWORD m_State = 0;
  ScopedBitmap m_Bitmap;
  BITMAP m_BitmapInfo = {};
  CapsBuffer m_SourceBuffer = {};  // the bitmap's pixels, not owned
  CapsRawImage m_SourceImage = {};
  CodecSession m_Session = {};
  CapsRawImage m_TargetImage = {};
  CapsTask* m_Task = nullptr;

 private:
  int OpenSourceFile();
  int LookUpCache();
  int OpenCachedEntry();
  int GrabThumbnail();
  int OpenThumbnail();
  int PrepareOutputBlock();
  int StartRender();
  int StepRender();
  // A render that failed: the task fails, unless the picture came from the image
  // cache; that damaged entry is passed over and a thumbnail grabbed instead.
  int RenderFailed();
  int EndRender();
  int SaveNewPicture();
  int Fail();
};
