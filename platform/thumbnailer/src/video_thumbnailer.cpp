// The server of CLSID_GetThumbnail: libvideothumbnailer.so, loaded by the class table
// of libplatform.so at the class's first creation.
#include "platform/video_thumbnailer.h"

#include <atomic>
#include <new>
#include <string>
#include <string_view>

#include "com_class_table.h"
#include "platform/debug_output.h"
#include "platform/handles.h"
#include "platform/root.h"
#include "platform/video_thumbnailer_testing.h"
#include "video_frame_grabber.h"

namespace platform {
namespace {

// Read once per request, so a change applies to later requests only. Relaxed order is enough, as
// no other data is published through it.
std::atomic<WORD> g_bitsPerPixel{24};
std::atomic<unsigned> g_requests{0};

// Turns the thread's last error into a failure code: error 2 gives 0x80070002. Zero needs its own
// case, because HRESULT_FROM_WIN32(0) is S_OK and would report success without a bitmap.
HRESULT HresultFromLastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// The object behind CLSID_GetThumbnail. It holds no state besides its count: each
// request opens the video on its own, so threads may share one object.
class VideoThumbnailer final : public IGetThumbnail {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // One pointer answers all three ids, and it carries a reference the caller must release.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IGetThumbnail) {
      *object = static_cast<IGetThumbnail*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

  ULONG Release() override {
    // The acquire-release order lets the deleting thread see what other threads did before their
    // releases. The count is kept in a local because the members are gone after the delete.
    const ULONG left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, void** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, void*, void*, void*, UINT*) override { return E_NOTIMPL; }

  // `width` and `height` carry the box in and the bitmap's size out. On failure they keep the
  // caller's values, while `bitmap`, once the pointers are checked, is null.
  HRESULT get_Thumbnail(BSTR path, HBITMAP* bitmap, ULONG* width, ULONG* height) override {
    g_requests.fetch_add(1, std::memory_order_relaxed);
    if (!bitmap || !width || !height) return E_POINTER;
    *bitmap = nullptr;
    // SysStringLen gives 0 for a null BSTR, so null and empty paths both end here.
    const UINT length = SysStringLen(path);
    if (length == 0) return E_INVALIDARG;

    std::string linuxPath;
    if (!ResolveDevicePath(std::u16string_view(path, length), &linuxPath)) return HresultFromLastError();
    VideoThumbnail thumbnail{};
    const GrabResult grab =
        GrabVideoThumbnail(linuxPath, *width, *height, g_bitsPerPixel.load(std::memory_order_relaxed), &thumbnail);
    if (FAILED(grab.result)) {
      NKDbgPrintfW(u"GetThumbnail %s: %s (%08X)\r\n", path, grab.reason, static_cast<unsigned>(grab.result));
      return grab.result;
    }
    *bitmap = thumbnail.bitmap;
    *width = static_cast<ULONG>(thumbnail.width);
    *height = static_cast<ULONG>(thumbnail.height);
    return S_OK;
  }

 private:
  // Private, so that only Release can destroy the object and none can live on the stack.
  ~VideoThumbnailer() = default;

  // Starts at 1, the creator's own reference.
  std::atomic<ULONG> m_references{1};
};

}  // namespace
}  // namespace platform

__attribute__((visibility("default"))) HRESULT CreateVideoThumbnailer(REFIID iid, void** object) {
  auto* thumbnailer = new (std::nothrow) platform::VideoThumbnailer;
  if (!thumbnailer) return E_OUTOFMEMORY;
  // The creator's reference keeps the object alive through the query. If the query fails, the
  // Release that follows drops the count from 1 to 0 and frees it.
  const HRESULT result = thumbnailer->QueryInterface(iid, object);
  thumbnailer->Release();  // the answered interface, if any, holds the object now
  return result;
}

namespace platform::testing {

void SetVideoThumbnailBitsPerPixel(WORD bitsPerPixel) {
  // Any other depth is ignored and the previous one stays.
  if (bitsPerPixel == 16 || bitsPerPixel == 24) g_bitsPerPixel.store(bitsPerPixel, std::memory_order_relaxed);
}

unsigned VideoThumbnailRequests() { return g_requests.load(std::memory_order_relaxed); }

}  // namespace platform::testing
