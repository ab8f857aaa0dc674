// CZAVAlbumModule::GetImageBitmap and CZAVAlbumModule::GetVideoThumbnail: a texture
// built at once from a file named by path, handed out as an in-memory BMP.
#include "DebLog/DebLog.h"
#include "engine/ExifRotation.h"
#include "engine/ImageCacheInfo.h"
#include "engine/TextureClasses.h"
#include "engine/TextureResolutions.h"
#include "engine/WhiteFrame.h"
#include "engine/ZAVAlbumModule.h"
#include "engine/caps/Buffer.h"
#include "engine/caps/ErrorLocation.h"
#include "engine/caps/Session.h"
#include "foundation/BufferedFile.h"
#include "foundation/ScopedBitmap.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/registry.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\ZAVAlbumModule";
constexpr LPCWSTR kAlbumKey = u"Software\\ZAV\\ZAVAlbum";

// Serves as the size asked of the thumbnailer, the size of the render target and the size recorded
// in the cache entry, so the three agree.
constexpr DWORD kVideoThumbnailSide = 256;

// "radov_no_exif_thumb" is read once per process, at the first JPEG without an index.
// Plain values: only the UI thread builds pictures by path.
bool g_exifSettingRead = false;
bool g_exifThumbnailAllowed = true;

// The file's last-write time, read through the buffered reader's handle; zero when the
// file does not open.
FILETIME LastWriteTimeOf(LPCWSTR path) {
  FILETIME lastWrite = {0, 0};
  BufferedFile file;
  if (file.Open(path)) {
    GetFileTime(file.GetHandle(), nullptr, nullptr, &lastWrite);
    file.Close();
  }
  return lastWrite;
}

// A successful read of exactly 1 turns Exif thumbnails off; a missing value or another number
// leaves them on. The read flag is set even after a failed read, so the registry is not asked
// again.
bool ExifThumbnailAllowed() {
  if (!g_exifSettingRead) {
    DWORD noExifThumbnail = 0;
    if (SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, u"radov_no_exif_thumb", &noExifThumbnail)) &&
        noExifThumbnail == 1) {
      g_exifThumbnailAllowed = false;
    }
    g_exifSettingRead = true;
  }
  return g_exifThumbnailAllowed;
}

// A cache descriptor that gives back its JPEG and pixels on every path.
struct LocalCacheInfo {
  ImageCacheInfo info = {};
  ~LocalCacheInfo() { info.Reset(); }
};

// The result describes the pixel block without owning it, so `pixels` must stay allocated until
// the render is over.
CapsRawImage RenderTarget(CodecBuffer& pixels, DWORD width, DWORD height) {
  return CapsRawImage{pixels.AsCapsBuffer(), static_cast<int32_t>(width), static_cast<int32_t>(height),
                      static_cast<int32_t>(pixels.stride), CAPS_COLOUR_RGB565};
}

// Turns a descriptor, which may have served a lookup before, into a save request. Its pixels must
// already be rendered at width × height, and the source size is the one after rotation, because a
// later cache hit hands it out unchanged.
void PrepareSave(ImageCacheInfo& info, DWORD sourceWidth, DWORD sourceHeight, DWORD width, DWORD height) {
  info.RequestSave();
  info.sourceWidth = sourceWidth;
  info.sourceHeight = sourceHeight;
  info.cachedWidth = width;
  info.cachedHeight = height;
}

// True when the entry was read, holds a JPEG and opened as a session. The session reads that JPEG
// in place, so `info` must outlive it.
bool LookUpCache(ShareImageCacher& cacher, LPCWSTR path, const FILETIME& lastWrite, ImageCacheInfo& info,
                 CodecSession& session) {
  info.RequestLookup();
  return cacher.GetImageCache(path, lastWrite, info) && info.jpeg && session.OpenCacheEntry(info.jpeg);
}

}  // namespace

// Finds the format and the Exif rotation once and passes them on, so that a second build after a
// damaged cache entry does not read them again. The start tick is passed on too, and the logged
// time then covers both attempts.
bool CZAVAlbumModule::GetImageBitmap(LPCWSTR path, BYTE** bitmapFile, DWORD* bitmapSize) {
  const DWORD startTick = GetTickCount();
  DEBLOG(u"GIB %s", path);
  m_SourceWidth = 0;
  m_SourceHeight = 0;

  int format = 0;
  if (!CodecSession::GetFileFormat(path, &format)) {
    CODEC_LOG_PATH(path, kSourceName);
    return false;
  }
  CapsExif* exif = nullptr;
  const CapsResult exifOpened = CapsExifOpenFromFile(path, &exif);
  const int rotation = static_cast<int>(ExifRotation(exifOpened, exif));
  return BuildImageBitmap(path, format, rotation, true, startTick, bitmapFile, bitmapSize);
}

// Tries the sources in turn, each one only while no session is open: random-access index, Exif
// thumbnail, cache entry, file bytes in memory, file by path. A fresh source is then rotated,
// cropped and scaled to its texture size, while a cached one has all that behind it and is
// rendered as it is.
bool CZAVAlbumModule::BuildImageBitmap(LPCWSTR path, int format, int rotation, bool cacheAllowed, DWORD startTick,
                                       BYTE** bitmapFile, DWORD* bitmapSize) {
  // Declared before the session, which reads their bytes in place and closes first.
  LocalCacheInfo cache;
  CodecBuffer fileBytes = {};
  CodecSession session = {};
  FILETIME lastWrite = {0, 0};
  bool usedCache = false;
  bool needSave = false;

  if (format == CAPS_FORMAT_JPEG) session.OpenFileWithSpmo(path, format);
  if (format == CAPS_FORMAT_JPEG && !session.IsOpen() && ExifThumbnailAllowed()) {
    session.OpenExifThumbnail(path, format);
  }
  if (!session.IsOpen()) {
    // Read only now because the time is just the cache key: a picture from the index or the Exif
    // thumbnail is neither looked up nor saved. The save below uses this same value, so the next
    // lookup finds the entry while the file is unchanged.
    lastWrite = LastWriteTimeOf(path);
    if (cacheAllowed && LookUpCache(m_ImageCacher, path, lastWrite, cache.info, session)) {
      // The entry's size becomes the texture size and so decides the allocation below; it has to
      // be bounded before it is used.
      if (cache.info.cachedWidth > DWORD{ImageCacheInfo::kSaveLimit} ||
          cache.info.cachedHeight > DWORD{ImageCacheInfo::kSaveLimit}) {
        // No texture is larger than the save limits: such an entry is damaged or foreign.
        DEBLOG(u"GIB Cache %d,%d is larger than any texture, not used", static_cast<int>(cache.info.cachedWidth),
               static_cast<int>(cache.info.cachedHeight));
        // With the session closed and usedCache still false, the next step takes the whole file as
        // if the lookup had missed, and the new picture is saved.
        session.Close();
      } else {
        usedCache = true;
        DEBLOG(u"GIB Use Cache %d,%d %d,%d", static_cast<int>(cache.info.sourceWidth),
               static_cast<int>(cache.info.sourceHeight), static_cast<int>(cache.info.cachedWidth),
               static_cast<int>(cache.info.cachedHeight));
      }
    }
  }
  if (!session.IsOpen()) {
    // Set before either way of opening the whole file, so a picture opened by path after the
    // in-memory attempt failed is saved as well.
    needSave = true;
    if (fileBytes.LoadFile(path)) session.OpenBuffer(fileBytes.AsCapsBuffer(), format);
  }
  if (!session.IsOpen() && !session.OpenFile(path, format)) {
    CODEC_LOG_PATH(path, kSourceName);
    return false;
  }

  // An entry records the size of the original picture after rotation, whereas its session knows
  // just the small cached JPEG. For a fresh source a quarter turn swaps the sides: 2048 × 1536 at
  // 90 degrees is reported as 1536 × 2048.
  if (usedCache) {
    m_SourceWidth = cache.info.sourceWidth;
    m_SourceHeight = cache.info.sourceHeight;
  } else if (rotation == 90 || rotation == 270) {
    m_SourceWidth = static_cast<DWORD>(session.sourceHeight);
    m_SourceHeight = static_cast<DWORD>(session.sourceWidth);
  } else {
    m_SourceWidth = static_cast<DWORD>(session.sourceWidth);
    m_SourceHeight = static_cast<DWORD>(session.sourceHeight);
  }
  // The height is the divisor of the aspect below, and a picture without area has no class or
  // crop.
  if (m_SourceWidth == 0 || m_SourceHeight == 0) {
    CODEC_LOG_PATH(path, kSourceName);
    return false;
  }

  TextureSize texture{cache.info.cachedWidth, cache.info.cachedHeight};
  if (!usedCache) {
    // Not for a cache entry's session, which keeps its option to fail on damage.
    const CapsResult option = CapsSessionSetDecoderOption(session.session, CAPS_DECODER_DEFAULT);
    if (option != CERR_OK) CODEC_LOG_RESULT(option, kSessionSource);
    const CapsResult mode = CapsSessionSetRenderMode(session.session, 0);
    if (mode != CERR_OK) CODEC_LOG_RESULT(mode, kSessionSource);
    // The rotation goes before the crop because the crop rectangle is worked out in rotated
    // pixels. If either cannot be set up, that is logged and the render goes ahead without it.
    if (rotation != 0) {
      if (session.BeginRotation()) {
        session.Rotate(rotation);
        CapsRotationEnd(session.session);
      } else {
        CODEC_LOG_PATH(path, kSourceName);
      }
    }
    // Taken from the rotated size: the 2048 × 1536 picture turned by 90 degrees gives 1536 / 2048
    // = 0.75, a portrait, and not 1.33.
    const float aspect = SourceAspect(m_SourceWidth, m_SourceHeight);
    const AspectClass aspectClass = ClassifyAspect(aspect, kPictureByPathClasses);
    if (aspectClass.needsCrop) {
      const CropRect crop = ComputeCrop(m_SourceWidth, m_SourceHeight, aspectClass);
      if (CapsCropAdd(session.session, crop.x, crop.y, crop.width, crop.height) != CERR_OK) {
        CODEC_LOG(kSessionSource);
        CODEC_LOG_PATH(path, kSourceName);
      }
    }
    texture = ComputeTextureSize(aspectClass, aspect, GetTextureResolutions());
  }

  // The texture is rendered straight into the cache descriptor, so the save can encode it without
  // a copy and the descriptor's destructor frees it on every return.
  CodecBuffer& pixels = cache.info.pixels;
  if (!pixels.AllocateImage(texture.width, texture.height)) {
    CODEC_LOG_PATH(path, kSourceName);
    return false;
  }
  const CapsRawImage target = RenderTarget(pixels, texture.width, texture.height);
  if (!session.Render(&target, nullptr)) {
    CODEC_LOG_PATH(path, kSourceName);
    // Only a cached picture gets a second attempt. That call has cacheAllowed false, so usedCache
    // stays false in it and a further failure returns here; the recursion goes one level deep at
    // most.
    if (!usedCache) return false;
    LogDamagedCachedPicture(path);
    return BuildImageBitmap(path, format, rotation, false, startTick, bitmapFile, bitmapSize);
  }
  // The save comes before the white frame, so the entry holds the bare picture; the frame is drawn
  // below on fresh and cached textures alike. A failed save does not fail the build. The pixels
  // are still needed after it.
  if (!usedCache && needSave) {
    PrepareSave(cache.info, m_SourceWidth, m_SourceHeight, texture.width, texture.height);
    m_ImageCacher.SaveImageCache(path, lastWrite, cache.info);
  }
  DrawWhiteFrame(pixels.data, texture.width, texture.height);

  const DWORD buildTick = GetTickCount();
  // The out values are cleared on this failure, but the earlier false returns do not write them,
  // so a caller must go by the return value.
  if (!MakeBitmapFile(texture.width, texture.height, pixels.data, bitmapFile, bitmapSize)) {
    CODEC_LOG_PATH(path, kSourceName);
    *bitmapFile = nullptr;
    *bitmapSize = 0;
    return false;
  }
  DEBLOG(u"GIB %u %u", buildTick - startTick, GetTickCount() - buildTick);
  return true;
}

bool CZAVAlbumModule::GetVideoThumbnail(LPCWSTR path, BYTE** bitmapFile, DWORD* bitmapSize) {
  const DWORD startTick = GetTickCount();
  DEBLOG(u"GVT %s", path);
  m_SourceWidth = 0;
  m_SourceHeight = 0;
  return BuildVideoThumbnail(path, true, startTick, bitmapFile, bitmapSize);
}

// Works like BuildImageBitmap with fewer sources: the cache entry, else the system thumbnailer's
// bitmap opened as a raw image. There is no rotation, crop, aspect class or white frame, and the
// result is 256 × 256 in every case.
bool CZAVAlbumModule::BuildVideoThumbnail(LPCWSTR path, bool cacheAllowed, DWORD startTick, BYTE** bitmapFile,
                                          DWORD* bitmapSize) {
  const FILETIME lastWrite = LastWriteTimeOf(path);
  // Declared before the session, which reads their bytes in place and closes first.
  LocalCacheInfo cache;
  ScopedBitmap bitmap;  // deleted on every path
  BITMAP bitmapInfo = {};
  // bitmapImage points at bitmapBits, which points at the bitmap's own pixels. All three have to
  // stay in place while the session is open.
  CapsBuffer bitmapBits = {};
  CapsRawImage bitmapImage = {};
  CodecSession session = {};

  const bool usedCache = cacheAllowed && LookUpCache(m_ImageCacher, path, lastWrite, cache.info, session);
  if (usedCache) {
    DEBLOG(u"GVT Use Cache %d,%d %d,%d", static_cast<int>(cache.info.sourceWidth),
           static_cast<int>(cache.info.sourceHeight), static_cast<int>(cache.info.cachedWidth),
           static_cast<int>(cache.info.cachedHeight));
    m_SourceWidth = cache.info.sourceWidth;
    m_SourceHeight = cache.info.sourceHeight;
  } else {
    DWORD width = kVideoThumbnailSide;
    DWORD height = kVideoThumbnailSide;
    // Width and height carry the wanted size in; what comes back in them is not used, as the real
    // size is read from the bitmap itself below.
    if (!m_VideoThumbnail.GrabThumbnail(path, ScopedBitmap::Receiver(bitmap).Get(), &width, &height)) {
      CODEC_LOG_PATH(path, kSourceName);
      return false;
    }
    // A successful grab may still leave no bitmap, so the handle is tested separately.
    if (!bitmap.IsValid()) {
      DEBLOG(u"CZAVVideoThumnail::GrabThumbnail return TRUE but get a NULL hBitmap !!!");
      return false;
    }
    if (!GetObjectW(bitmap.Get(), sizeof bitmapInfo, &bitmapInfo)) {
      const DWORD error = GetLastError();  // before the log site can change it
      CODEC_LOG_VALUE(error, kSourceName);
      return false;
    }
    DEBLOG(u"GVT decode %d %d %d", static_cast<int>(bitmapInfo.bmBitsPixel), static_cast<int>(bitmapInfo.bmWidth),
           static_cast<int>(bitmapInfo.bmHeight));
    // For a video the source size is that of the thumbnail bitmap, not of the video's frames. It
    // is also what the cache entry records.
    m_SourceWidth = static_cast<DWORD>(bitmapInfo.bmWidth);
    m_SourceHeight = static_cast<DWORD>(bitmapInfo.bmHeight);
  }
  if (m_SourceWidth == 0 || m_SourceHeight == 0) {
    CODEC_LOG_PATH(path, kSourceName);
    return false;
  }

  if (!usedCache) {
    // The byte count is the row stride times the rows, padding included: a 256 × 256 bitmap of 24
    // bits has rows of 768 bytes and takes 196608.
    bitmapBits = CapsBuffer{static_cast<uint32_t>(bitmapInfo.bmWidthBytes) * static_cast<uint32_t>(bitmapInfo.bmHeight),
                            static_cast<uint8_t*>(bitmapInfo.bmBits)};
    bitmapImage = CapsRawImage{&bitmapBits, bitmapInfo.bmWidth, bitmapInfo.bmHeight, bitmapInfo.bmWidthBytes,
                               bitmapInfo.bmBitsPixel == 16 ? CAPS_COLOUR_RGB565_INPUT : CAPS_COLOUR_BGR888};
    if (!session.OpenRawImage(&bitmapImage)) {
      CODEC_LOG_PATH(path, kSourceName);
      return false;
    }
  }

  CodecBuffer& pixels = cache.info.pixels;
  // The entry's own cached size is merely logged here and never sets the allocation, so the limit
  // check made for image entries has no counterpart.
  if (!pixels.AllocateImage(kVideoThumbnailSide, kVideoThumbnailSide)) {
    CODEC_LOG_PATH(path, kSourceName);
    return false;
  }
  const CapsRawImage target = RenderTarget(pixels, kVideoThumbnailSide, kVideoThumbnailSide);
  if (!session.Render(&target, nullptr)) {
    CODEC_LOG_PATH(path, kSourceName);
    // As for images, a damaged entry leads to one more build with the cache left out, which grabs
    // a new thumbnail and saves it under the same path.
    if (!usedCache) return false;
    LogDamagedCachedPicture(path);
    return BuildVideoThumbnail(path, false, startTick, bitmapFile, bitmapSize);
  }
  if (!usedCache) {
    PrepareSave(cache.info, m_SourceWidth, m_SourceHeight, kVideoThumbnailSide, kVideoThumbnailSide);
    m_ImageCacher.SaveImageCache(path, lastWrite, cache.info);
  }

  if (!MakeBitmapFile(kVideoThumbnailSide, kVideoThumbnailSide, pixels.data, bitmapFile, bitmapSize)) {
    CODEC_LOG_PATH(path, kSourceName);
    *bitmapFile = nullptr;
    *bitmapSize = 0;
    return false;
  }
  // One figure for the whole work, a failed first attempt and the cache save included.
  DEBLOG(u"GVT %u", GetTickCount() - startTick);
  return true;
}
