/*
 * Renders a still of a video, or its image cache entry, into the task's RGB565 block. The file's
 * write time is read first, for the cache lookup; on a miss, or without a cacher, the thumbnailer
 * grabs a bitmap and a codec session is opened on its pixels. Both ways meet at the output state
 * and share the render and save states. A cached picture that fails to render sends the task back
 * to grab a new still.
 */
#include "engine/QTask_VideoDecode.h"

#include "DebLog/DebLog.h"
#include "engine/ZAVVideoThumnail.h"
#include "engine/caps/ErrorLocation.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/files.h"
#include "platform/handles.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\QTask_VideoDecode";

// Listed in the order a cache miss walks them, except that a miss skips kOpenCachedPicture. An
// accepted entry goes from there to kPrepareOutput, past the two thumbnail states.
enum VideoDecodeState : DWORD {
  kOpenSourceFile = 0,
  kLookUpCache = 1,
  kOpenCachedPicture = 2,
  kGrabThumbnail = 3,
  kOpenThumbnail = 4,
  kPrepareOutput = 5,
  kStartRender = 6,
  kStepRender = 7,
  kEndRender = 8,
  kSaveNewPicture = 9,
};

}  // namespace

QTask_VideoDecode::~QTask_VideoDecode() { Reset(); }

void QTask_VideoDecode::Reset() {
  m_State = kOpenSourceFile;
  ReleaseCapsTask(&m_Task);
  // Closed before the bitmap is released, since the session may be reading the bitmap's pixels.
  m_Session.Close();
  m_BitmapInfo = BITMAP{};
  m_Bitmap.Reset();
  m_SourceBuffer = CapsBuffer{};
  m_SourceImage = CapsRawImage{};
  m_TargetImage = CapsRawImage{};
  // The thumbnailer is dropped with the other inputs, so it must be set again before the next
  // decode that may miss the cache.
  m_Thumbnailer = nullptr;
  QTask::Reset();
}

int QTask_VideoDecode::Step() {
  switch (m_State) {
    case kOpenSourceFile: return OpenSourceFile();
    case kLookUpCache: return LookUpCache();
    case kOpenCachedPicture: return OpenCachedEntry();
    case kGrabThumbnail: return GrabThumbnail();
    case kOpenThumbnail: return OpenThumbnail();
    case kPrepareOutput: return PrepareOutputBlock();
    case kStartRender: return StartRender();
    case kStepRender: return StepRender();
    case kEndRender: return EndRender();
    case kSaveNewPicture: return SaveNewPicture();
    default:
      CODEC_LOG(kSourceName);
      return 0;
  }
}

int QTask_VideoDecode::Fail() {
  m_Result = kResultFailed;
  return 0;
}

int QTask_VideoDecode::OpenSourceFile() {
  // Opened just to show that the file can be read and to get its write time; the thumbnailer is
  // given the path, not this handle.
  ScopedFileHandle file(
      CreateFileW(m_Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    const DWORD error = GetLastError();  // before a log line can change it
    CODEC_LOG_PATH(m_Path, kSourceName);
    CODEC_LOG_VALUE(error, kSourceName);
    return Fail();
  }
  const BOOL haveTime = GetFileTime(file.Get(), nullptr, nullptr, &m_LastWriteTime);
  file.Reset();
  if (!haveTime) {
    CODEC_LOG(kSourceName);
    return Fail();
  }
  m_State = m_Cacher ? kLookUpCache : kGrabThumbnail;
  return 1;
}

int QTask_VideoDecode::LookUpCache() {
  m_State = FindInCache() ? kOpenCachedPicture : kGrabThumbnail;
  return 1;
}

int QTask_VideoDecode::OpenCachedEntry() {
  m_State = OpenCachedPicture(m_Session) ? kPrepareOutput : kGrabThumbnail;
  return 1;
}

int QTask_VideoDecode::GrabThumbnail() {
  if (!m_Thumbnailer) {
    CODEC_LOG(kSourceName);
    return Fail();
  }
  DWORD width = kThumbnailSide;
  DWORD height = kThumbnailSide;
  if (!m_Thumbnailer->GrabThumbnail(m_Path, ScopedBitmap::Receiver(m_Bitmap).Get(), &width, &height)) {
    CODEC_LOG(kSourceName);
    return Fail();
  }
  if (!m_Bitmap.IsValid()) {
    DEBLOG(u"CZAVVideoThumnail::GrabThumbnail return TRUE but get a NULL hBitmap !!!");
    return Fail();
  }
  m_BitmapInfo = BITMAP{};
  if (!GetObjectW(m_Bitmap.Get(), sizeof m_BitmapInfo, &m_BitmapInfo)) {
    const DWORD error = GetLastError();
    CODEC_LOG_VALUE(error, kSourceName);
    return Fail();
  }
  if (m_BitmapInfo.bmWidth == 0 || m_BitmapInfo.bmHeight == 0) {
    CODEC_LOG(kSourceName);
    return Fail();
  }
  // The output is a square of kThumbnailSide whatever the still's shape. The source size is that
  // of the bitmap, not of the video's own frames. These also replace the sizes a refused or
  // damaged cache entry left behind.
  m_CacheInfo.cachedWidth = kThumbnailSide;
  m_CacheInfo.cachedHeight = kThumbnailSide;
  m_CacheInfo.sourceWidth = static_cast<DWORD>(m_BitmapInfo.bmWidth);
  m_CacheInfo.sourceHeight = static_cast<DWORD>(m_BitmapInfo.bmHeight);
  m_State = kOpenThumbnail;
  return 1;
}

int QTask_VideoDecode::OpenThumbnail() {
  const BITMAP& bitmap = m_BitmapInfo;
  // Points at the bitmap's own pixels without a copy, so m_Bitmap must be kept until the session
  // is closed. The length is whole rows: 480 bytes a row and 120 rows give 57600.
  m_SourceBuffer = CapsBuffer{static_cast<uint32_t>(bitmap.bmWidthBytes) * static_cast<uint32_t>(bitmap.bmHeight),
                              static_cast<uint8_t*>(bitmap.bmBits)};
  m_SourceImage = CapsRawImage{&m_SourceBuffer, bitmap.bmWidth, bitmap.bmHeight, bitmap.bmWidthBytes,
                               bitmap.bmBitsPixel == 16 ? CAPS_COLOUR_RGB565_INPUT : CAPS_COLOUR_BGR888};
  if (!m_Session.OpenRawImage(&m_SourceImage)) {
    CODEC_LOG(kSourceName);
    return Fail();
  }
  m_State = kPrepareOutput;
  return 1;
}

int QTask_VideoDecode::PrepareOutputBlock() {
  // The size is the entry's own for a cached picture and the thumbnail square for a new one.
  if (!PrepareOutput(m_CacheInfo.cachedWidth, m_CacheInfo.cachedHeight)) {
    CODEC_LOG(kSourceName);
    return Fail();
  }
  m_State = kStartRender;
  return 1;
}

int QTask_VideoDecode::StartRender() {
  CodecBuffer& output = m_CacheInfo.pixels;
  m_TargetImage = CapsRawImage{output.AsCapsBuffer(), static_cast<int32_t>(m_CacheInfo.cachedWidth),
                               static_cast<int32_t>(m_CacheInfo.cachedHeight), static_cast<int32_t>(output.stride),
                               CAPS_COLOUR_RGB565};
  // Passes the task pointer in a synchronous run too; RunToEnd then simply repeats StepRender
  // until the render is complete.
  if (!m_Session.Render(&m_TargetImage, &m_Task)) {
    CODEC_LOG(kSourceName);
    return RenderFailed();
  }
  m_State = kStepRender;
  return 1;
}

int QTask_VideoDecode::StepRender() {
  const CapsResult result = CapsTaskStep(m_Task);
  if (result == CERR_OK) return 1;  // more to render
  if (result != CRES_TASK_COMPLETE) {
    CODEC_LOG_RESULT(result, kSourceName);
    return RenderFailed();
  }
  m_State = kEndRender;
  return 1;
}

int QTask_VideoDecode::RenderFailed() {
  if (!m_UsedCache) return Fail();
  ReleaseCapsTask(&m_Task);
  m_Session.Close();
  ForgetDamagedCachedPicture();
  // Goes back to the grab and not to the open, because the write time the save needs is already
  // known. With m_UsedCache now 0, another failed render ends the task.
  m_State = kGrabThumbnail;
  return 1;
}

int QTask_VideoDecode::EndRender() {
  ReleaseCapsTask(&m_Task);
  m_Session.Close();
  m_State = kSaveNewPicture;
  return 1;
}

int QTask_VideoDecode::SaveNewPicture() {
  // The result is set after the save is over, so a picture is not reported as done while its
  // pixels are still being saved. A failed save still ends in kResultDone.
  if (SaveToCacheStep()) return 1;
  m_Result = kResultDone;
  return 0;
}
