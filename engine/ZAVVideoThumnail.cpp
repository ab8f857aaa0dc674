#include "engine/ZAVVideoThumnail.h"

#include <cstdint>

#include "DebLog/DebLog.h"
#include "foundation/ScopedCriticalSection.h"
#include "platform/com.h"
#include "platform/video_thumbnailer.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\ZAVVideoThumnail";

unsigned HandleNumber(HBITMAP bitmap) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(bitmap)); }

}  // namespace

CZAVVideoThumnail::CZAVVideoThumnail() {
  InitializeCriticalSection(&m_Lock);
  // A thread already in the other model refuses the join; it must then not be left.
  m_JoinedCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

CZAVVideoThumnail::~CZAVVideoThumnail() {
  // The object must go before COM is left, since leaving can unload the server that holds its
  // code.
  if (m_GetThumbnail) {
    m_GetThumbnail->Release();
    m_GetThumbnail = nullptr;
  }
  // COM counts joins per thread, so the module must be destroyed on the thread that constructed
  // it.
  if (m_JoinedCom) CoUninitialize();
  DeleteCriticalSection(&m_Lock);
}

bool CZAVVideoThumnail::GrabThumbnail(LPCWSTR path, HBITMAP* bitmap, DWORD* width, DWORD* height) {
  DEBLOG(u"%s(%s)", u"CZAVVideoThumnail::GrabThumbnail", path);
  if (!bitmap || !path || !width || !height) {
    DEBLOG(u"elog %s %d", kSourceName, __LINE__);
    return false;
  }
  *bitmap = nullptr;
  ScopedCriticalSection guard(m_Lock);

  if (m_Created == 0) {
    DEBLOG(u"Init CLSID_GetThumbnail.");
    void* object = nullptr;
    CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object);
    m_GetThumbnail = static_cast<IGetThumbnail*>(object);
    // Set whatever the creation returned. After a failure the pointer stays null and each later
    // call ends at the test below.
    m_Created = 1;
  }
  if (!m_GetThumbnail) {
    DEBLOG(u"elog %s %s %d", path, kSourceName, __LINE__);
    return false;
  }

  ULONG wantedWidth = *width;
  ULONG wantedHeight = *height;
  BSTR videoPath = SysAllocString(path);
  const HRESULT result = m_GetThumbnail->get_Thumbnail(videoPath, bitmap, &wantedWidth, &wantedHeight);
  DEBLOG(u"IGetThumbnail::get_Thumbnail  HRESULT = %u  hBitmap = %u", static_cast<unsigned>(result),
         HandleNumber(*bitmap));
  SysFreeString(videoPath);
  // A success code without a bitmap counts as failure. *width and *height change only on true.
  if (SUCCEEDED(result) && *bitmap) {
    *width = wantedWidth;
    *height = wantedHeight;
    return true;
  }
  DEBLOG(u"elog %s %s %d", path, kSourceName, __LINE__);
  return false;
}
