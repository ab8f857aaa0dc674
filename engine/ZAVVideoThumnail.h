// The client of the system video thumbnailer (CLSID_GetThumbnail). The thumbnailer
// object is created on first use; a failed creation is not tried again. A lock makes
// creation and every request one at a time, so any thread may call.
#pragma once

#include "platform/critical_section.h"
#include "platform/gdi.h"
#include "platform/types.h"

struct IGetThumbnail;

class CZAVVideoThumnail {
 public:
  // Joins COM, multithreaded, on the constructing thread.
  CZAVVideoThumnail();
  // Releases the thumbnailer and leaves COM when the constructor joined it.
  ~CZAVVideoThumnail();
  CZAVVideoThumnail(const CZAVVideoThumnail&) = delete;
  CZAVVideoThumnail& operator=(const CZAVVideoThumnail&) = delete;

  // A thumbnail of the video `path` that fits *width × *height. On true the caller
  // owns *bitmap (DeleteObject) and *width and *height hold its size; on false
  // *bitmap is not to be used.
  bool GrabThumbnail(LPCWSTR path, HBITMAP* bitmap, DWORD* width, DWORD* height);

 private:
  IGetThumbnail* m_GetThumbnail = nullptr;
  DWORD m_Created = 0;
  CRITICAL_SECTION m_Lock;
  bool m_JoinedCom = false;
};
