// The system video thumbnailer: the in-process COM class CLSID_GetThumbnail, which
// decodes a representative frame of a video file and returns it as a bitmap. Its
// server is libvideothumbnailer.so, loaded by the first CoCreateInstance of the class
// (see com_classes.h), so that a program that makes no thumbnail never loads FFmpeg.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/bstr.h"
#include "platform/com_classes.h"
#include "platform/gdi.h"

inline constexpr CLSID CLSID_GetThumbnail = {
    0x46E80774, 0xC70A, 0x4C94, {0x99, 0xDA, 0x8F, 0x1F, 0x46, 0x89, 0x14, 0xDB}};
inline constexpr IID IID_IGetThumbnail = {
    0x9D2CCE58, 0xFF8B, 0x4765, {0x99, 0xB0, 0x75, 0x29, 0x7B, 0xF3, 0x35, 0x1C}};

// A dual interface: get_Thumbnail is its first own slot, after IDispatch's.
struct IGetThumbnail : IDispatch {
  // `path` is a device path of a video file. *width and *height give the box the
  // thumbnail must fit in (0 leaves a side to the frame); the frame is scaled to fit
  // it, keeping its display aspect ratio and never enlarged, and each side is at most
  // 4096. On success *bitmap is a new bitmap of 24 bits per pixel (16 when the testing
  // hook asks for it) that the caller deletes with DeleteObject, and *width and
  // *height are its own size. Failures leave *bitmap null: E_POINTER for a missing
  // out-argument, E_INVALIDARG for an empty path, the Win32 error as an HRESULT for a
  // path that does not resolve or a file that cannot be found, E_FAIL for a file that
  // holds no decodable video (a still image under a video's name, and a video whose
  // frames exceed 4096 x 2304 pixels, included), E_OUTOFMEMORY when the bitmap cannot
  // be allocated. The frame is the first keyframe at or after a tenth of the duration.
  virtual HRESULT get_Thumbnail(BSTR path, HBITMAP* bitmap, ULONG* width, ULONG* height) = 0;

 protected:
  ~IGetThumbnail() = default;
};

#pragma GCC visibility pop
