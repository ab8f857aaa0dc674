// The media module: the media list with its locks, the item types, the video
// thumbnailer's client, the image cache holder and the pictures built by path. One
// lives in each album facade. While a module exists the registry value
// "photo_radov_on" is 1; its destruction sets it to 0.
#pragma once

#include "engine/BitmapFile.h"
#include "engine/IAlbumItemSource.h"
#include "engine/MediaItemArray.h"
#include "engine/ShareImageCacher.h"
#include "engine/ZAVVideoThumnail.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/critical_section.h"
#include "platform/types.h"

class CZAVAlbumModule : public IAlbumItemSource {
 public:
  // The most items a media list load keeps.
  static constexpr LONG kMaxItems = 99;

  CZAVAlbumModule();
  ~CZAVAlbumModule() override;
  CZAVAlbumModule(const CZAVAlbumModule&) = delete;
  CZAVAlbumModule& operator=(const CZAVAlbumModule&) = delete;

  DWORD GetCount() override;
  bool GetItemPath(LONG index, WCHAR path[MAX_PATH], MediaType* type) override;
  bool GetItemCacheInfo(LONG index, WCHAR path[MAX_PATH], DWORD* width, DWORD* height) override;

  // Reads "\Application Data\ZAV\ZAV ALBUM\TX_MediaList.db" into m_MediaItems under
  // the list mutex (waited for at most 5000 ms). 1 when the file was read, also when
  // it held no item; 0 when it was not, and the previous items stay.
  int LoadMediaList();

  // The type of a file name, from the text after its last full stop.
  static MediaType GetMediaType(LPCWSTR path);

  // A texture of the picture `path` as an in-memory BMP (counted; the caller frees it
  // with CountedFree or takes it into a CountedBlock): from a JPEG's random-access index or Exif thumbnail, else the
  // image cache entry (unless its picture is damaged), else the whole file, which is
  // then saved to the cache. Its source size goes to m_SourceWidth and m_SourceHeight.
  // False when no picture is built.
  bool GetImageBitmap(LPCWSTR path, BYTE** bitmapFile, DWORD* bitmapSize);
  // A 256 × 256 thumbnail of the video `path` as an in-memory BMP: the image cache
  // entry (unless its picture is damaged), else the system video thumbnailer's, which
  // is then saved to the cache.
  bool GetVideoThumbnail(LPCWSTR path, BYTE** bitmapFile, DWORD* bitmapSize);

  // Wraps a 16-bit pixel block into an in-memory BMP, which the caller frees; a zero
  // size gives a BMP without pixels. False, with the out values unset, when no block
  // can be had.
  static bool MakeBitmapFile(DWORD width, DWORD height, const BYTE* pixels, BYTE** bitmapFile, DWORD* bitmapSize) {
    return AlbumBitmapFile(width, height, pixels).HandOut(bitmapFile, bitmapSize);
  }

  // The media list; null when its allocation failed. The album facade edits it to
  // remove an item.
  MediaItemArray* MediaItems() { return m_MediaItems; }
  // 1 when the last list read holds an image item (or no list was read yet).
  DWORD HasPhoto() const { return m_HasPhoto; }
  CZAVVideoThumnail& VideoThumbnail() { return m_VideoThumbnail; }
  ShareImageCacher& ImageCacher() { return m_ImageCacher; }
  // The source size of the last picture built by path.
  DWORD SourceWidth() const { return m_SourceWidth; }
  DWORD SourceHeight() const { return m_SourceHeight; }

 private:
  MediaItemArray* m_MediaItems = nullptr;     // null when its allocation failed
  ScopedKernelHandle* m_ListMutex = nullptr;  // "VISTOREL_MUTEX"; null when its allocation failed
  CRITICAL_SECTION m_ListLock;                // held for a whole list load
  DWORD m_HasPhoto = 1;                       // whether the last list read holds an image item
  CZAVVideoThumnail m_VideoThumbnail;
  DWORD m_SourceWidth = 0;  // source size of the last picture built by path
  DWORD m_SourceHeight = 0;
  ShareImageCacher m_ImageCacher;

 private:
  // The parts of GetImageBitmap and GetVideoThumbnail after their set-up. With
  // `cacheAllowed` the image cache is looked up; a cached picture that fails to render
  // (its entry damaged) is built again without it, and the entry saved anew.
  bool BuildImageBitmap(LPCWSTR path, int format, int rotation, bool cacheAllowed, DWORD startTick,
                        BYTE** bitmapFile, DWORD* bitmapSize);
  bool BuildVideoThumbnail(LPCWSTR path, bool cacheAllowed, DWORD startTick, BYTE** bitmapFile,
                           DWORD* bitmapSize);
};
