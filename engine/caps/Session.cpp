#include "engine/caps/Session.h"

#include "engine/caps/ErrorLocation.h"

bool CodecSession::Fail(CapsResult result, LPCWSTR pathForLog) {
  if (pathForLog != nullptr) CODEC_LOG_PATH(pathForLog, kSessionSource);
  CODEC_LOG_RESULT(result, kSessionSource);
  Close();
  return false;
}

bool CodecSession::FinishOpen(CapsResult created, LPCWSTR pathForLog) {
  if (created != CERR_OK) return Fail(created, pathForLog);
  int32_t width = 0;
  int32_t height = 0;
  const CapsResult result = CapsSessionGetSourceSize(session, &width, &height);
  // The session already exists here, so the Close inside Fail has to destroy it along with any
  // index or thumbnail.
  if (result != CERR_OK) return Fail(result, pathForLog);
  sourceWidth = width;
  sourceHeight = height;
  return true;
}

bool CodecSession::OpenFile(LPCWSTR path, int format) {
  Close();
  return FinishOpen(CapsSessionCreateFromFile(path, format, &session), path);
}

bool CodecSession::OpenBuffer(const CapsBuffer* encoded, int format) {
  Close();
  return FinishOpen(CapsSessionCreateFromBuffer(encoded, format, &session), nullptr);
}

bool CodecSession::OpenCacheEntry(const CapsBuffer* jpeg) {
  if (!OpenBuffer(jpeg, CAPS_FORMAT_JPEG)) return false;
  const CapsResult option = CapsSessionSetDecoderOption(session, CAPS_DECODER_FAIL_ON_DAMAGE);
  if (option != CERR_OK) return Fail(option, nullptr);
  return true;
}

bool CodecSession::OpenFileWithSpmo(LPCWSTR path, int format) {
  Close();
  const CapsResult result = CapsSpmoCreateFromFile(path, &index);
  if (result != CERR_OK) {
    DEBLOG(u"No Spmo. %s", CapsResultName(result).Text());
    Close();
    return false;
  }
  return FinishOpen(CapsSessionCreateFromFileWithSpmo(path, format, index, 1, &session), path);
}

bool CodecSession::OpenBufferWithSpmo(const CapsBuffer* encoded, int format) {
  Close();
  if (CapsSpmoCreateFromBuffer(encoded, &index) != CERR_OK) {
    Close();
    return false;
  }
  return FinishOpen(CapsSessionCreateFromBufferWithSpmo(encoded, format, index, 1, &session), nullptr);
}

bool CodecSession::OpenExifThumbnail(LPCWSTR path, int format) {
  Close();
  const CapsResult result = CapsExifLoadThumbnailFromFile(path, &exifThumbnail);
  if (result != CERR_OK) {
    DEBLOG(u"No Exif thumbnail. %s", CapsResultName(result).Text());
    Close();
    return false;
  }
  return FinishOpen(CapsSessionCreateFromBuffer(exifThumbnail, format, &session), path);
}

// Unlike the other opens, this one overwrites session without closing first, and it takes the size
// from the image's own fields instead of asking the kit.
bool CodecSession::OpenRawImage(const CapsRawImage* image) {
  const CapsResult result = CapsSessionCreateFromRawImage(image, &session);
  if (result != CERR_OK) return Fail(result, nullptr);
  sourceWidth = image->width;
  sourceHeight = image->height;
  return true;
}

// Destroys the session before the index or thumbnail it was created from. Each pointer is nulled
// after its release, so a second call, such as the destructor's after a failed open, finds nothing
// left to free.
void CodecSession::Close() {
  sourceWidth = 0;
  sourceHeight = 0;
  if (session != nullptr) {
    CapsSessionDestroy(session);
    session = nullptr;
  }
  if (index != nullptr) {
    CapsSpmoDestroy(index);
    index = nullptr;
  }
  if (exifThumbnail != nullptr) {
    CapsBufferDestroy(exifThumbnail);
    exifThumbnail = nullptr;
  }
}

bool CodecSession::GetFileFormat(LPCWSTR path, int* format) {
  int32_t code = 0;
  const CapsResult result = CapsFormatFromFileName(path, &code);
  if (result != CERR_OK) {
    CODEC_LOG_PATH(path, kSessionSource);
    CODEC_LOG_RESULT(result, kSessionSource);
    *format = 0;
    return false;
  }
  *format = code;
  return true;
}

bool CodecSession::BeginRotation() {
  const CapsResult result = CapsRotationBegin(session);
  if (result != CERR_OK) {
    CODEC_LOG_RESULT(result, kSessionSource);
    return false;
  }
  return true;
}

void CodecSession::Rotate(int degrees) {
  int32_t code;
  switch (degrees) {
    case 90: code = CAPS_ROTATE_90; break;
    case 180: code = CAPS_ROTATE_180; break;
    case 270: code = CAPS_ROTATE_270; break;
    default: return;
  }
  const CapsResult result = CapsRotationSet(session, code);
  if (result != CERR_OK) {
    CODEC_LOG_VALUE(degrees, kSessionSource);
    CODEC_LOG_RESULT(result, kSessionSource);
  }
}

bool CodecSession::Render(const CapsRawImage* target, CapsTask** taskHolder) {
  const CapsResult result = CapsSessionRenderToRawImage(session, target, 1, taskHolder);
  if (result != CERR_OK) {
    CODEC_LOG_RESULT(result, kSessionSource);
    return false;
  }
  return true;
}

void ReleaseCapsTask(CapsTask** taskHolder) {
  // Accepts the null holder that Render takes for immediate rendering, so a caller can release
  // without checking which way it rendered.
  if (taskHolder != nullptr && *taskHolder != nullptr) {
    CapsTaskDestroy(*taskHolder);
    *taskHolder = nullptr;
  }
}
