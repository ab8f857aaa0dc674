// CodecSession: one kit session, with the random-access index or the Exif
// thumbnail it reads from, and the source size the kit reports.
#pragma once

#include "caps/caps.h"
#include "platform/types.h"

struct CodecSession {
  CapsSession* session;
  CapsSpmo* index;
  CapsBuffer* exifThumbnail;  // owned by the session
  LONG sourceWidth;
  LONG sourceHeight;

  // Users zero the record when they make it (CodecSession s = {};).
  ~CodecSession() { Close(); }

  bool OpenFile(LPCWSTR path, int format);
  // The encoded buffer stays the caller's and must outlive the session.
  bool OpenBuffer(const CapsBuffer* encoded, int format);
  // The JPEG of an image cache entry, as OpenBuffer. The kit is asked to fail on any
  // damage of its data, which the entry's checksum does not cover: a render of a
  // damaged entry fails instead of showing the damage.
  bool OpenCacheEntry(const CapsBuffer* jpeg);
  bool OpenFileWithSpmo(LPCWSTR path, int format);
  bool OpenBufferWithSpmo(const CapsBuffer* encoded, int format);
  bool OpenExifThumbnail(LPCWSTR path, int format);
  // Only on a closed session; the raw image and its pixels must outlive the session.
  bool OpenRawImage(const CapsRawImage* image);
  void Close();

  static bool GetFileFormat(LPCWSTR path, int* format);

  bool BeginRotation();
  // 90, 180 or 270 degrees clockwise; any other value does nothing. The caller
  // ends the rotation with CapsRotationEnd.
  void Rotate(int degrees);
  // Renders at once with a null holder, else hands a task to step to the holder.
  bool Render(const CapsRawImage* target, CapsTask** taskHolder);

  bool IsOpen() const { return session != nullptr; }

 private:
  // Logs the failure (with the path when given) and leaves the session closed.
  bool Fail(CapsResult result, LPCWSTR pathForLog);
  // Ends an open: the creation's result, then the source size.
  bool FinishOpen(CapsResult created, LPCWSTR pathForLog);
};

// Destroys the holder's task, if any, and clears the holder.
void ReleaseCapsTask(CapsTask** taskHolder);
