// The decode scheduler's window decoder: picks the next item around the current one,
// finds it a buffer (a free one, one taken from the farthest item outside the window,
// or the temp buffer), sets up the image or the video decode task to render into it,
// and on finishing records the outcome in the item's slot and tells the listener.
#pragma once

#include "engine/MediaItem.h"
#include "engine/QTask_ImageDecode.h"
#include "engine/QTask_VideoDecode.h"
#include "platform/types.h"

struct DecodeBuffer;
class DecodeTaskHost;
class ShareImageCacher;
struct DecodeWindow;
struct ItemSlot;

class MainDecodeTask {
 public:
  // The index that asks InitTask to choose the item itself.
  static constexpr DWORD kChooseItem = 0xFFFFFFFF;

  explicit MainDecodeTask(DecodeTaskHost* owner) : m_Owner(owner) {}
  ~MainDecodeTask();
  MainDecodeTask(const MainDecodeTask&) = delete;
  MainDecodeTask& operator=(const MainDecodeTask&) = delete;

  // Sets up the decode of `index`, or of the next item that needs one for kChooseItem;
  // false only when asked to choose and nothing needs decoding.
  bool InitTask(DWORD index, ShareImageCacher* cacher);
  // Records the finished decode in its slot and tells the listener about a window item.
  int FinishTask();
  // One slice of the decode set up, ending at the tick count `deadline`; a decode that
  // ends in it is finished (FinishTask). Nothing without one.
  void RunFor(DWORD deadline);
  // The decode set up, run to its end on the calling thread and finished.
  void RunToEnd();
  // Whether a decode of `index` is set up.
  bool IsDecoding(DWORD index) const { return m_ActiveTask && m_Index == index; }
  // Abandons the decode: its slot returns to not decoded and gives its buffer back.
  void CancelTask();

  // Whether a decode is set up, and of which item.
  bool HasActiveTask() const { return m_ActiveTask != nullptr; }
  DWORD Index() const { return m_Index; }

 private:
  DecodeTaskHost* m_Owner;
  QTask_ImageDecode m_ImageTask;
  QTask_VideoDecode m_VideoTask;
  QTask* m_ActiveTask = nullptr;  // one of the two tasks above, or null
  DWORD m_Index = 0;
  ItemSlot* m_Slot = nullptr;  // null when no item is set up
  BYTE m_InWindow = 0;
  DWORD m_StartTick = 0;
  DWORD m_EndTick = 0;

  // A buffer for m_Slot, not yet given to it: free, evicted from outside the window,
  // or the temp buffer.
  DecodeBuffer* TakeBuffer(const DecodeWindow& window);
  // The farthest item outside the window that holds a buffer gives it back.
  void EvictFarthestOutside(const DecodeWindow& window);
  void SetUpTask(DecodeBuffer* buffer, MediaType type, ShareImageCacher* cacher);
  void ResetActiveTask();
};
