// The media module: the media list with its locks, the item types, the video
// thumbnailer's client, the image cache holder and the pictures built by path. One
// lives in each album facade. While a module exists the registry value
// "photo_radov_on" is 1; its destruction sets it to 0.
#pragma once

#include "engine/IAlbumItemSource.h"
#include "engine/KernelHandle.h"
#include "engine/MediaItemArray.h"
#include "engine/ShareImageCacher.h"
#include "engine/ZAVVideoThumnail.h"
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

  MediaItemArray* m_MediaItems = nullptr;  // null when its allocation failed
  KernelHandle* m_ListMutex = nullptr;     // "VISTOREL_MUTEX"; null when its allocation failed
  CRITICAL_SECTION m_ListLock;             // held for a whole list load
  DWORD m_HasPhoto = 1;                    // whether the last list read holds an image item
  CZAVVideoThumnail m_VideoThumbnail;
  DWORD m_SourceWidth = 0;  // source size of the last picture built by path
  DWORD m_SourceHeight = 0;
  ShareImageCacher m_ImageCacher;
};
