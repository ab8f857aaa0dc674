// The album facade's pictures and items: the textures handed to scripts, the
// placeholder, the retry by removal, the whole picture fitted into the screen, and
// the item queries.
#include <cstring>

#include "DebLog/DebLog.h"
#include "engine/WhiteFrame.h"
#include "engine/caps/Buffer.h"
#include "foundation/CountedAllocation.h"
#include "platform/clock.h"
#include "service/FullImageFit.h"
#include "service/Vistorel.h"

namespace {

constexpr WCHAR kSourceName[] = u".\\Vistorel";

}  // namespace

// Takes over `bmp`: the buffer is freed as soon as LoadMemory returns, so it must come from the
// counted allocator and callers must not touch it again.
void ZAVVistorel::LoadBitmapInto(dravik::Image* image, BYTE* bmp, DWORD size) {
  image->LoadMemory(bmp, size);
  CountedFree(bmp);
}

dravik::Image* ZAVVistorel::GetImage(int index, DWORD* fileType, DWORD* width, DWORD* height, DWORD* blank) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  const DWORD t0 = ::GetTickCount();
  DEBLOG(u"GetImage %d", index);
  m_ResultImage.Clear();
  MediaItemArray* items = m_AlbumModule.MediaItems();
  MediaItem* item = nullptr;
  if (!items) {
    DEBLOG(u"elog %s %d", kSourceName, 513);
  } else if (!items->GetAt(index, &item)) {
    DEBLOG(u"elog %d %s %d", index, kSourceName, 520);
    DEBLOG(u"elog %d %s %d", static_cast<int>(items->count), kSourceName, 521);
  } else {
    *fileType = static_cast<DWORD>(item->type);
    BYTE* bmp = nullptr;
    DWORD size = 0;
    if (m_ImageProvider.GetImageBitmap(static_cast<DWORD>(index), &bmp, &size, width, height)) {
      LoadBitmapInto(&m_ResultImage, bmp, size);
      *blank = 0;
      DEBLOG(u"GetImage - %u", ::GetTickCount() - t0);
      return &m_ResultImage;
    }
  }
  if (m_BlankImage.GetWidth() == 0 || m_BlankImage.GetHeight() == 0) MakeBlankImage();
  *width = kDefaultWidth;
  *height = kDefaultHeight;
  *blank = 1;
  *fileType = 0;
  DEBLOG(u"GetImage blank - %u", ::GetTickCount() - t0);
  return &m_BlankImage;
}

dravik::Image* ZAVVistorel::GetImageForScript(int index) {
  DWORD fileType = 0;
  return GetImage(index, &fileType, &m_ActualWidth, &m_ActualHeight, &m_IsBlank);
}

// Leaves m_BlankImage as it was when the pixel buffer or the bitmap cannot be made.
void ZAVVistorel::MakeBlankImage() {
  CodecBuffer pixels = {};
  if (!pixels.AllocateImage(kBlankWidth, kBlankHeight)) return;
  WORD* units = reinterpret_cast<WORD*>(pixels.data);
  // The size is in bytes and the fill goes by 16-bit units: 200 bytes would take 100 writes.
  for (DWORD i = 0; i < pixels.size / sizeof(WORD); ++i) units[i] = kBlankGrey;
  // Drawn after the fill, which would otherwise paint over the frame.
  DrawWhiteFrame(pixels.data, kBlankWidth, kBlankHeight);
  BYTE* bmp = nullptr;
  DWORD size = 0;
  if (!CZAVAlbumModule::MakeBitmapFile(kBlankWidth, kBlankHeight, pixels.data, &bmp, &size)) return;
  pixels.Free();  // before the picture is loaded
  LoadBitmapInto(&m_BlankImage, bmp, size);
}

dravik::Image* ZAVVistorel::GetThumbnailImage(int index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  const DWORD t0 = ::GetTickCount();
  DEBLOG(u"ZAVVistorel::GetThumbnailImage %d", index);
  m_ResultImage.Clear();
  MediaItemArray* items = m_AlbumModule.MediaItems();
  if (!items) {
    DEBLOG(u"elog %s %d", kSourceName, 336);
    return &m_ResultImage;
  }
  while (index >= 0 && index < items->count) {
    BYTE* bmp = nullptr;
    DWORD size = 0;
    if (m_ImageProvider.ForceGetImageBitmap(static_cast<DWORD>(index), &bmp, &size, &m_ActualWidth,
                                            &m_ActualHeight)) {
      LoadBitmapInto(&m_ResultImage, bmp, size);
      DEBLOG(u"ZAVVistorel::GetThumbnailImage - %u", ::GetTickCount() - t0);
      return &m_ResultImage;
    }
    // Only an item whose own file failed to decode goes, and the one moving into its
    // place is next. A scheduler that could not try it (no pool, or an index beyond
    // its items) gives no picture and leaves the list as it is.
    if (!m_ImageProvider.IsImageCorrupt(static_cast<DWORD>(index))) {
      DEBLOG(u"ZAVVistorel::GetThumbnailImage - no picture for %d, the item stays", index);
      break;
    }
    RemoveItem(index);
  }
  if (index < 0 || index >= m_AlbumModule.MediaItems()->count) DEBLOG(u"Reject illegal index ! %d", index);
  DEBLOG(u"ZAVVistorel::GetThumbnailImage - %u", ::GetTickCount() - t0);
  return &m_ResultImage;
}

dravik::Image* ZAVVistorel::GetFullImage(int index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_ActualWidth = kDefaultWidth;
  m_ActualHeight = kDefaultHeight;
  m_CropWidth = kDefaultWidth;
  m_CropHeight = kDefaultHeight;
  m_RotateToAlbum = 0;
  m_DisplayWidthInAlbum = kDefaultWidth;
  m_DisplayHeightInAlbum = kDefaultHeight;
  m_ResultImage.Clear();
  BYTE* bmp = nullptr;
  DWORD size = 0;
  DWORD cropWidth = static_cast<DWORD>(m_CropWidth);
  DWORD cropHeight = static_cast<DWORD>(m_CropHeight);
  // A negative index is out of range: as an unsigned index it lies past every list.
  if (m_ImageProvider.GetFullImageBitmap(static_cast<DWORD>(index), &bmp, &size, &m_ActualWidth, &m_ActualHeight,
                                         &cropWidth, &cropHeight)) {
    LoadBitmapInto(&m_ResultImage, bmp, size);
  } else {
    DEBLOG(u"GetFullImageBitmap NG %d", index);
  }
  m_CropWidth = static_cast<int>(cropWidth);
  m_CropHeight = static_cast<int>(cropHeight);
  const FullImageFit fit = FitFullImageIntoScreen(m_ActualWidth, m_ActualHeight, m_ScreenLongSide, m_ScreenShortSide);
  m_RotateToAlbum = fit.rotation;
  m_DisplayWidthInAlbum = fit.width;
  m_DisplayHeightInAlbum = fit.height;
  DEBLOG(u"GetFullImage %d - %d,%d  %d,%d  %d  %d,%d", index, static_cast<int>(m_ActualWidth),
         static_cast<int>(m_ActualHeight), m_CropWidth, m_CropHeight, m_RotateToAlbum, m_DisplayWidthInAlbum,
         m_DisplayHeightInAlbum);
  return &m_ResultImage;
}

void ZAVVistorel::RemoveItem(int index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  const DWORD t0 = ::GetTickCount();
  DEBLOG(u"ZAVVistorel::RemoveItem %d", index);
  MediaItemArray* items = m_AlbumModule.MediaItems();
  if (!items) {
    DEBLOG(u"elog %s %d", kSourceName, 706);
    return;
  }
  if (index < 0 || index >= items->count) {
    DEBLOG(u"elog %s %d", kSourceName, 712);
    return;
  }
  m_ImageProvider.Pause(TRUE);
  const DWORD t1 = ::GetTickCount();
  m_ImageProvider.RemoveItem(static_cast<DWORD>(index));
  if (items->count > 0 && index < items->count) items->RemoveAt(index);
  if (m_Active) m_ImageProvider.Resume();
  DEBLOG(u"ZAVVistorel::RemoveItem - %u %u", t1 - t0, ::GetTickCount() - t1);
}

dravik::Image* ZAVVistorel::LoadImageFromFile(BString path) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_ResultImage.Clear();
  BYTE* bmp = nullptr;
  DWORD size = 0;
  if (m_AlbumModule.GetImageBitmap(path.GetString(), &bmp, &size)) {
    LoadBitmapInto(&m_ResultImage, bmp, size);
    m_ActualWidth = m_AlbumModule.SourceWidth();
    m_ActualHeight = m_AlbumModule.SourceHeight();
  }
  return &m_ResultImage;
}

dravik::Image* ZAVVistorel::GetVideoThumbnail(BString path) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_ResultImage.Clear();
  BYTE* bmp = nullptr;
  DWORD size = 0;
  // Unlike LoadImageFromFile, this does not update m_ActualWidth and m_ActualHeight.
  if (m_AlbumModule.GetVideoThumbnail(path.GetString(), &bmp, &size)) LoadBitmapInto(&m_ResultImage, bmp, size);
  return &m_ResultImage;
}

BString ZAVVistorel::GetItemPropertyAsString(int property, int index) {
  MediaItem* item = nullptr;
  MediaItemArray* items = m_AlbumModule.MediaItems();
  if (property == 2 && items && items->GetAt(index, &item))
    return BString(item->prerenderedPath);
  DEBLOG(u"elog %d %s %d", property, kSourceName, 171);
  DEBLOG(u"elog %d %s %d", index, kSourceName, 172);
  return BString();
}

DWORD ZAVVistorel::GetItemPropertyAsInt(int property, int index) {
  MediaItem* item = nullptr;
  MediaItemArray* items = m_AlbumModule.MediaItems();
  if ((property == 0 || property == 1) && items && items->GetAt(index, &item))
    return static_cast<DWORD>(property == 0 ? item->width : item->height);
  DEBLOG(u"elog %d %s %d", property, kSourceName, 192);
  DEBLOG(u"elog %d %s %d", index, kSourceName, 193);
  return 0;
}

BString ZAVVistorel::GetImageFilePath(int index) {
  MediaItem* item = nullptr;
  MediaItemArray* items = m_AlbumModule.MediaItems();
  if (items && items->GetAt(index, &item)) {
    m_FilePath = item->path;
  } else {
    DEBLOG(u"elog %d %s %d", index, kSourceName, 223);
    m_FilePath = u"";
  }
  return m_FilePath;
}

DWORD ZAVVistorel::GetImageCount() {
  MediaItemArray* items = m_AlbumModule.MediaItems();
  return items ? static_cast<DWORD>(items->count) : 0;
}

int ZAVVistorel::GetImageFileType(int index) {
  MediaItem* item = nullptr;
  MediaItemArray* items = m_AlbumModule.MediaItems();
  if (items && items->GetAt(index, &item)) return item->type;
  DEBLOG(u"elog %d %s %d", index, kSourceName, 264);
  return -1;
}

bool ZAVVistorel::IsItemPlayable(int index) {
  MediaItem* item = nullptr;
  MediaItemArray* items = m_AlbumModule.MediaItems();
  return items && items->GetAt(index, &item) && item->playable != 0;
}

DWORD ZAVVistorel::GetEnableSlideshow() { return m_AlbumModule.HasPhoto(); }

DWORD ZAVVistorel::IsImageCorrupt(int index) {
  return m_ImageProvider.IsImageCorrupt(static_cast<DWORD>(index)) ? 1 : 0;
}
