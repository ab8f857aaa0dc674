/*
 * Sets up and tears down the media list with its lock and named mutex, marks the module's presence
 * in the registry, answers queries about single items and sorts file names into media types. A
 * failed allocation of the list does not stop the constructor, so the item queries test the list
 * first and act as if it were empty. They copy into the caller's buffers, and on a false return
 * those buffers are untouched.
 */
#include "engine/ZAVAlbumModule.h"

#include <new>

#include "DebLog/DebLog.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/wide.h"

namespace {

constexpr LPCWSTR kAlbumKey = u"Software\\ZAV\\ZAVAlbum";
constexpr LPCWSTR kAlbumOnValue = u"photo_radov_on";

bool IsVideoExtension(LPCWSTR extension) {
  for (LPCWSTR video : {u"avi", u"3gp", u"mp4", u"m4v", u"skm", u"wmv", u"3g2"}) {
    if (_wcsicmp(extension, video) == 0) return true;
  }
  return false;
}

}  // namespace

CZAVAlbumModule::CZAVAlbumModule() {
  DEBLOG(u"CZAVAlbumModule::CZAVAlbumModule");
  InitializeCriticalSection(&m_ListLock);
  m_MediaItems = new (std::nothrow) MediaItemArray;
  // The mutex is created only once its holder exists.
  m_ListMutex = new (std::nothrow) ScopedKernelHandle(CreateMutexW(nullptr, FALSE, u"VISTOREL_MUTEX"));
  RegistrySetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, kAlbumOnValue, 1);
}

CZAVAlbumModule::~CZAVAlbumModule() {
  RegistrySetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, kAlbumOnValue, 0);
  DeleteCriticalSection(&m_ListLock);
  delete m_MediaItems;
  m_MediaItems = nullptr;
  delete m_ListMutex;
  m_ListMutex = nullptr;
  DEBLOG(u"CZAVAlbumModule::~CZAVAlbumModule");
  // The members follow: the image cache holder releases its store, then the video
  // thumbnailer's client releases the thumbnailer and leaves COM.
}

DWORD CZAVAlbumModule::GetCount() { return m_MediaItems ? static_cast<DWORD>(m_MediaItems->count) : 0; }

bool CZAVAlbumModule::GetItemPath(LONG index, WCHAR path[MAX_PATH], MediaType* type) {
  MediaItem* item = nullptr;
  if (!m_MediaItems || !m_MediaItems->GetAt(index, &item)) return false;
  // The copy checks no length: the caller's buffer must have room for MAX_PATH units.
  wcscpy(path, item->path);
  *type = item->type;
  return true;
}

bool CZAVAlbumModule::GetItemCacheInfo(LONG index, WCHAR path[MAX_PATH], DWORD* width, DWORD* height) {
  MediaItem* item = nullptr;
  if (!m_MediaItems || !m_MediaItems->GetAt(index, &item)) return false;
  // A size missing from the list file, or not positive there, is loaded as 0, so a pre-rendered
  // path without both sizes is not offered.
  if (item->prerenderedPath[0] == 0 || item->width == 0 || item->height == 0) return false;
  wcscpy(path, item->prerenderedPath);
  *width = static_cast<DWORD>(item->width);
  *height = static_cast<DWORD>(item->height);
  return true;
}

MediaType CZAVAlbumModule::GetMediaType(LPCWSTR path) {
  if (!path) return kMediaImage;
  // The last full stop decides: "trip.mp4.jpg" is an image, "clip.MP4" a video.
  LPCWSTR stop = wcsrchr(path, u'.');
  if (!stop) return kMediaImage;
  LPCWSTR extension = stop + 1;
  if (IsVideoExtension(extension)) return kMediaVideo;
  if (_wcsicmp(extension, u"gif") == 0) return kMediaGif;
  return kMediaImage;
}
