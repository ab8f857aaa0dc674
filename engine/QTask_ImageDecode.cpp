/*
 * Decodes one picture file into the task's RGB565 block, one state per Step. Each handler does its
 * piece, puts the next state in m_State and returns 1, or ends the task through End. The cached,
 * pre-rendered and plain file paths split after the file is opened and meet again at the class and
 * crop state. From there they share the render, save and frame states. Two fallbacks lead back to
 * an earlier state: an oversized pre-rendered picture and a cached picture that fails to render.
 */
#include "engine/QTask_ImageDecode.h"

#include <algorithm>
#include <cstdint>

#include "DebLog/DebLog.h"
#include "engine/ExifRotation.h"
#include "engine/TextureResolutions.h"
#include "engine/WhiteFrame.h"
#include "engine/caps/ErrorLocation.h"
#include "foundation/PanelQuery.h"
#include "platform/files.h"
#include "platform/handles.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\QTask_ImageDecode";

}  // namespace

QTask_ImageDecode::~QTask_ImageDecode() { Reset(); }

void QTask_ImageDecode::Reset() {
  // The kit task goes before the session it renders with, and the session before the file bytes it
  // may have been opened on.
  ReleaseCapsTask(&m_Task);
  m_Session.Close();
  CloseFile();
  m_FileSize = 0;
  m_FileData.Free();
  m_SourceAspect = 1.0f;
  m_ClassAspect = 1.0f;
  m_ReadBytes = 0;
  m_Rotation = 0;
  m_Crop = CropRect{0, 0, 0, 0};
  m_Class = AspectClass{1.0f, kClassLandscape, false, false};
  m_State = kStateFormat;
  m_FullImage = 0;
  m_OwnFileCacher = nullptr;
  QTask::Reset();
}

void QTask_ImageDecode::CloseFile() { m_File.Reset(); }

// FileInMemory goes by the data pointer, so once the bytes are dropped the later states open the
// picture by its path.
void QTask_ImageDecode::DropFileData() {
  m_FileData.Free();
  m_ReadBytes = 0;
}

int QTask_ImageDecode::End(DWORD result) {
  m_Result = result;
  return 0;
}

int QTask_ImageDecode::Step() {
  switch (m_State) {
    case kStateFormat:
      return DetectFormat();
    case kStateOpenFile:
      return OpenSourceFile();
    case kStateFileTime:
      return ReadLastWriteTime();
    case kStateCacheLookup:
      return LookUpCache();
    case kStateOpenCached:
      return OpenCachedJpeg();
    case kStateAllocateFile:
      return AllocateFileData();
    case kStateReadFile:
      return ReadFileChunk();
    case kStateCloseFile:
      return FinishReading();
    case kStateOrientation:
      return ReadOrientation();
    case kStateOpenIndexed:
      return OpenIndexedSession();
    case kStateOpenPlain:
      return OpenPlainSession();
    case kStateSourceSize:
      return TakeSourceSize();
    case kStateRotate:
      return ApplyRotation();
    case kStateClassAndCrop:
      return ChooseClassAndCrop();
    case kStateOutputSize:
      return ChooseOutputSize();
    case kStateStartRender:
      return StartRender();
    case kStateRenderStep:
      return StepRender();
    case kStateEndRender:
      return EndRender();
    case kStateSave:
      return SaveToCache();
    case kStateFrame:
      return DrawFrameAndFinish();
    default:  // not a state of this machine: end, result as it stands
      return 0;
  }
}

int QTask_ImageDecode::DetectFormat() {
  int format = 0;
  if (!CodecSession::GetFileFormat(SourcePath(), &format)) {
    CODEC_LOG_PATH(m_Path, kSourceName);
    return End(kResultFailed);
  }
  // Found for SourcePath, so it describes the pre-rendered picture in that mode and must be found
  // again when the task changes to the item's own file.
  m_Format = static_cast<DWORD>(format);
  m_State = kStateOpenFile;
  return 1;
}

int QTask_ImageDecode::OpenSourceFile() {
  if (PreRendered()) DEBLOG(u"Load from cache file. %s", m_PreRenderedPath);
  m_File.Reset(CreateFileW(SourcePath(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!m_File.IsValid()) {
    const DWORD error = GetLastError();  // before a log line can change it
    CODEC_LOG_PATH(m_Path, kSourceName);
    CODEC_LOG_VALUE(error, kSourceName);
    return End(kResultFailed);
  }
  // The write time serves the image cache, which a pre-rendered picture does not use, so that mode
  // goes straight to reading.
  m_State = PreRendered() ? kStateAllocateFile : kStateFileTime;
  return 1;
}

int QTask_ImageDecode::ReadLastWriteTime() {
  if (!GetFileTime(m_File.Get(), nullptr, nullptr, &m_LastWriteTime)) {
    CODEC_LOG(kSourceName);
    return End(kResultFailed);
  }
  // A cache entry already found damaged is not looked up again.
  m_State = m_Cacher != nullptr && m_NeedSave == 0 ? kStateCacheLookup : kStateAllocateFile;
  return 1;
}

int QTask_ImageDecode::LookUpCache() {
  m_State = FindInCache() ? kStateOpenCached : kStateAllocateFile;
  return 1;
}

int QTask_ImageDecode::OpenCachedJpeg() {
  // The source file is still open here, so after a refused entry the read goes on with the same
  // handle. An accepted entry needs none of the file's bytes, and the next state just closes it.
  m_State = OpenCachedPicture(m_Session) ? kStateCloseFile : kStateAllocateFile;
  return 1;
}

int QTask_ImageDecode::AllocateFileData() {
  m_FileSize = GetFileSize(m_File.Get(), nullptr);
  if (m_FileSize == INVALID_FILE_SIZE) {
    CODEC_LOG(kSourceName);
    return End(kResultFailed);
  }
  if (m_FileData.Allocate(m_FileSize)) {
    m_ReadBytes = 0;
    m_State = kStateReadFile;
  } else {
    CODEC_LOG(kSourceName);  // decoded from the file instead
    m_State = kStateCloseFile;
  }
  return 1;
}

int QTask_ImageDecode::ReadFileChunk() {
  const DWORD rest = m_FileSize - m_ReadBytes;
  // In slices a file of 10000 bytes takes three steps of 4096, 4096 and 1808 bytes; run
  // synchronously it takes one.
  const DWORD wanted = m_Synchronous ? rest : std::min(kReadChunk, rest);
  DWORD got = 0;
  // A short read counts as a failure too, since the decoder would otherwise be given a block whose
  // tail was never filled.
  if (!ReadFile(m_File.Get(), m_FileData.data + m_ReadBytes, wanted, &got, nullptr) || got < wanted) {
    CODEC_LOG(kSourceName);  // decoded from the file instead
    DropFileData();
    m_State = kStateCloseFile;
    return 1;
  }
  m_ReadBytes += got;
  if (m_ReadBytes >= m_FileSize) m_State = kStateCloseFile;
  return 1;
}

int QTask_ImageDecode::FinishReading() {
  CloseFile();
  // A pre-rendered picture skips the Exif and index states. A cached one already has its session
  // open and its sizes in m_CacheInfo, so it also skips the plain open, the source size and the
  // rotation.
  if (PreRendered()) {
    m_State = kStateOpenPlain;
  } else if (m_UsedCache) {
    m_State = kStateClassAndCrop;
  } else {
    m_State = kStateOrientation;
  }
  return 1;
}

int QTask_ImageDecode::ReadOrientation() {
  CapsExif* exif = nullptr;
  const CapsResult opened = FileInMemory() ? CapsExifOpenFromBuffer(m_FileData.AsCapsBuffer(), &exif)
                                           : CapsExifOpenFromFile(m_Path, &exif);
  m_Rotation = ExifRotation(opened, exif);
  m_State = kStateOpenIndexed;
  return 1;
}

// The results of the two opens are not tested: the next state looks at IsOpen and does the plain
// open if neither worked.
int QTask_ImageDecode::OpenIndexedSession() {
  if (m_Format == CAPS_FORMAT_JPEG && !m_Session.IsOpen()) {
    // A JPEG without the kit's index leaves the session closed for the plain open.
    if (FileInMemory()) {
      m_Session.OpenBufferWithSpmo(m_FileData.AsCapsBuffer(), CAPS_FORMAT_JPEG);
    } else {
      m_Session.OpenFileWithSpmo(m_Path, CAPS_FORMAT_JPEG);
    }
  }
  m_State = kStateOpenPlain;
  return 1;
}

int QTask_ImageDecode::OpenPlainSession() {
  if (!m_Session.IsOpen()) {
    if (FileInMemory()) {
      m_Session.OpenBuffer(m_FileData.AsCapsBuffer(), static_cast<int>(m_Format));
    } else {
      m_Session.OpenFile(SourcePath(), static_cast<int>(m_Format));
    }
  }
  if (!m_Session.IsOpen()) {
    CODEC_LOG(kSourceName);
    return End(kResultFailed);
  }
  const CapsResult option = CapsSessionSetDecoderOption(m_Session.session, 0);
  if (option != CERR_OK) CODEC_LOG_RESULT(option, kSessionSource);
  // In pre-rendered mode m_CacheInfo already holds the listed source size, which TakeSourceSize
  // would overwrite with the size of the pre-rendered picture.
  m_State = PreRendered() ? kStateClassAndCrop : kStateSourceSize;
  return 1;
}

int QTask_ImageDecode::TakeSourceSize() {
  // The sizes are stored as the turned picture has them: 4000 x 3000 with a rotation of 90 becomes
  // 3000 x 4000. The class, the crop and the texture size all follow from these.
  const bool quarterTurn = m_Rotation == 90 || m_Rotation == 270;
  m_CacheInfo.sourceWidth = static_cast<DWORD>(quarterTurn ? m_Session.sourceHeight : m_Session.sourceWidth);
  m_CacheInfo.sourceHeight = static_cast<DWORD>(quarterTurn ? m_Session.sourceWidth : m_Session.sourceHeight);
  // Ends the task before an aspect is taken of a zero side.
  if (m_CacheInfo.sourceWidth == 0 || m_CacheInfo.sourceHeight == 0) {
    CODEC_LOG(kSourceName);
    return End(kResultFailed);
  }
  m_State = kStateRotate;
  return 1;
}

// Comes before the crop state, because the crop rectangle is computed from the turned sizes.
int QTask_ImageDecode::ApplyRotation() {
  if (m_Rotation != 0) {
    if (m_Session.BeginRotation()) {
      m_Session.Rotate(static_cast<int>(m_Rotation));
      CapsRotationEnd(m_Session.session);
    } else {
      CODEC_LOG(kSourceName);  // rendered unrotated
    }
  }
  m_State = kStateClassAndCrop;
  return 1;
}

// Runs in all modes, but what it finds is not used in all of them: a full image takes its texture
// size from the class without the crop, while cached and pre-rendered pictures keep sizes of their
// own.
int QTask_ImageDecode::ChooseClassAndCrop() {
  const DWORD width = m_CacheInfo.sourceWidth;
  const DWORD height = m_CacheInfo.sourceHeight;
  m_SourceAspect = SourceAspect(width, height);
  m_Class = ClassifyAspect(m_SourceAspect, DecodeTaskClassTable(IsPanelHVGA()));
  m_ClassAspect = m_Class.aspect;
  m_Crop = ComputeCrop(width, height, m_Class);
  // A cached texture was cropped before it was saved, so a second crop would cut into the finished
  // picture.
  if (m_Class.needsCrop && !m_UsedCache && !m_FullImage && !PreRendered()) {
    if (CapsCropAdd(m_Session.session, m_Crop.x, m_Crop.y, m_Crop.width, m_Crop.height) != CERR_OK) {
      CODEC_LOG(kSessionSource);  // rendered uncropped
      CODEC_LOG(kSourceName);
    }
  }
  m_State = kStateOutputSize;
  return 1;
}

int QTask_ImageDecode::ChooseOutputSize() {
  if (m_UsedCache) {
    // The entry's cached size stands.
  } else if (PreRendered()) {
    m_CacheInfo.cachedWidth = static_cast<DWORD>(m_Session.sourceWidth);
    m_CacheInfo.cachedHeight = static_cast<DWORD>(m_Session.sourceHeight);
    // Asked ahead of PrepareOutput, whose refusal ends the task; here the item's own file can
    // still be decoded.
    if (!OutputFits(m_CacheInfo.cachedWidth, m_CacheInfo.cachedHeight)) return DecodeOwnFileInstead();
  } else {
    const TextureSize size = ComputeTextureSize(m_Class, m_SourceAspect, GetTextureResolutions());
    m_CacheInfo.cachedWidth = size.width;
    m_CacheInfo.cachedHeight = size.height;
  }
  if (!PrepareOutput(m_CacheInfo.cachedWidth, m_CacheInfo.cachedHeight)) {
    CODEC_LOG(kSourceName);
    return End(kResultFailed);
  }
  m_State = kStateStartRender;
  return 1;
}

int QTask_ImageDecode::DecodeOwnFileInstead() {
  DEBLOG(u"Pre-rendered picture %u x %u does not fit its block, decoding %s", m_CacheInfo.cachedWidth,
         m_CacheInfo.cachedHeight, m_Path);
  // Closed while the bytes it may be reading are still there; they are dropped below.
  m_Session.Close();
  CloseFile();
  DropFileData();
  // Turns PreRendered() false, so that SourcePath gives m_Path and the normal path is taken from
  // here on. It also means this fallback cannot happen twice.
  m_PreRenderedPath[0] = 0;
  m_Cacher = m_OwnFileCacher;
  m_OwnFileCacher = nullptr;
  // The listed sizes belonged to the pre-rendered picture; the file gives its own.
  m_CacheInfo.sourceWidth = 0;
  m_CacheInfo.sourceHeight = 0;
  m_CacheInfo.cachedWidth = 0;
  m_CacheInfo.cachedHeight = 0;
  m_State = kStateFormat;
  return 1;
}

int QTask_ImageDecode::StartRender() {
  CodecBuffer& pixels = m_CacheInfo.pixels;
  // Kept in a member because a render in slices goes on in later steps, after this call has
  // returned.
  m_Target = CapsRawImage{pixels.AsCapsBuffer(), static_cast<int32_t>(m_CacheInfo.cachedWidth),
                          static_cast<int32_t>(m_CacheInfo.cachedHeight), static_cast<int32_t>(pixels.stride),
                          CAPS_COLOUR_RGB565};
  // Without a task pointer the render is complete when the call returns, so the synchronous run
  // skips the step state. A render begun in slices can still be ended by RunToEnd, since
  // StepRender does not look at m_Synchronous.
  if (!m_Session.Render(&m_Target, m_Synchronous ? nullptr : &m_Task)) {
    CODEC_LOG(kSourceName);
    return RenderFailed();
  }
  m_State = m_Synchronous ? kStateEndRender : kStateRenderStep;
  return 1;
}

int QTask_ImageDecode::StepRender() {
  const CapsResult result = CapsTaskStep(m_Task);
  if (result == CRES_TASK_COMPLETE) {
    m_State = kStateEndRender;
  } else if (result != CERR_OK) {
    CODEC_LOG_RESULT(result, kSourceName);
    return RenderFailed();
  }
  return 1;
}

int QTask_ImageDecode::RenderFailed() {
  if (!m_UsedCache) return End(kResultFailed);
  ReleaseCapsTask(&m_Task);
  m_Session.Close();
  // Clears m_UsedCache, so a second failed render ends the task, and sets m_NeedSave, which makes
  // ReadLastWriteTime pass over the lookup. Without these the same entry would be found again and
  // again.
  ForgetDamagedCachedPicture();
  // The format is still known, but the file was closed before the render and has to be opened
  // again.
  m_State = kStateOpenFile;
  return 1;
}

int QTask_ImageDecode::EndRender() {
  ReleaseCapsTask(&m_Task);
  m_Session.Close();
  m_State = kStateSave;
  return 1;
}

// The save ends before the frame is drawn, so the cached picture has no frame in it. A picture
// that came from the cache passes straight through, as m_NeedSave is 0, and gets its frame in the
// next state.
int QTask_ImageDecode::SaveToCache() {
  if (!SaveToCacheStep()) m_State = kStateFrame;
  return 1;
}

int QTask_ImageDecode::DrawFrameAndFinish() {
  if (!m_FullImage && !PreRendered()) {
    DrawWhiteFrame(m_CacheInfo.pixels.data, m_CacheInfo.cachedWidth, m_CacheInfo.cachedHeight);
  }
  return End(kResultDone);
}
