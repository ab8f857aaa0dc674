// Decodes a representative frame of a video file with FFmpeg and scales it into a
// new device-independent bitmap.
#pragma once

#include <string>

#include "platform/gdi.h"

namespace platform {

// Every side of a thumbnail is at most this long, whatever box is asked for.
constexpr ULONG kMaxThumbnailSide = 4096;

struct VideoThumbnail {
  HBITMAP bitmap;
  LONG width;
  LONG height;
};

// The outcome of a grab; `reason` tells what failed, for the debug output.
struct GrabResult {
  HRESULT result;
  const char16_t* reason;
};

// Opens the video at `linuxPath` (a file of a video container or stream format;
// still images are refused whatever their name), decodes the first keyframe at or
// after a tenth of its duration, alone (else the last keyframe before it; the first
// frame when the duration is unknown or no keyframe decodes there), refusing frames
// above 4096 x 2304 pixels before decoding them, and
// scales it to fit inside boxWidth × boxHeight (0 leaves a side to the frame),
// keeping the display aspect ratio, never enlarging, each side at most
// kMaxThumbnailSide. The bitmap has `bitsPerPixel` (16 or 24) bits per pixel.
// Gives S_OK, the Win32 error of a file that cannot be opened as an HRESULT, E_FAIL
// when the file holds no decodable video frame, or E_OUTOFMEMORY.
GrabResult GrabVideoThumbnail(const std::string& linuxPath, ULONG boxWidth, ULONG boxHeight, WORD bitsPerPixel,
                           VideoThumbnail* thumbnail);

}  // namespace platform
