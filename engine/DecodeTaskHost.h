// What the decode scheduler lends its two decode tasks: the current item and the
// window around it, the item slots, the decode buffers, the items' paths and
// pre-rendered pictures, the video thumbnailer and the listener. A task calls it on
// the thread that runs the task: the decode thread, or the UI thread while the decode
// thread is paused or not running.
#pragma once

#include "engine/DecodeWindow.h"
#include "engine/MediaItem.h"
#include "platform/types.h"

class CZAVVideoThumnail;
class DecodeFinishedListener;
struct DecodeBuffer;
struct ItemSlot;

class DecodeTaskHost {
 public:
  // The item the user looks at, and the number of items.
  virtual DWORD CurrentItem() const = 0;
  virtual DWORD ItemCount() const = 0;
  // The window of buffered items around `current`.
  virtual DecodeWindow WindowAround(DWORD current) const = 0;
  // The next item that needs a decode, nearest to `current` first (see ImageProvider).
  virtual bool FindNextItemToDecode(LONG current, LONG lo, LONG hi, DWORD* index, BYTE* inWindow) = 0;
  virtual ItemSlot& Slot(DWORD index) = 0;

  // A free pool buffer, now taken; null when all are taken.
  virtual DecodeBuffer* AcquireBuffer() = 0;
  // The buffer of a decode that gets no pool buffer, and the full-image task's buffer.
  virtual DecodeBuffer* TempBuffer() const = 0;
  virtual DecodeBuffer* FullBuffer() const = 0;

  // The item's path into `path` (empty, with a log line, when there is none) and its type.
  virtual MediaType ReadItemPath(DWORD index, WCHAR (&path)[MAX_PATH]) const = 0;
  // The item's pre-rendered picture and its recorded size; false when it has none.
  virtual bool ReadItemCacheInfo(DWORD index, WCHAR (&path)[MAX_PATH], DWORD* width, DWORD* height) = 0;
  virtual CZAVVideoThumnail* Thumbnailer() const = 0;
  // Told about finished items of the window; null when nobody is.
  virtual DecodeFinishedListener* Listener() const = 0;

 protected:
  ~DecodeTaskHost() = default;
};
