// The decode scheduler and the decode thread.
//
// One slot per media item (at most 99); the pictures of a window of items around the
// current item are held in pool buffers. On its worker thread the scheduler runs the
// main decode task in 5 ms slices (the window outward from the current item, then once
// through every other item of the list) and, once the items from two before to two
// after the current one hold their pictures, the current item's full-image task in
// 3 ms slices. It pauses itself when the list is empty or both are done for the
// current item, and checks for pause and stop requests between slices.
//
// Threads: every public operation runs on the UI thread (checked in debug builds: the
// first operation binds the scheduler to its thread). Slots, buffers and tasks carry
// no lock: the UI thread changes them only while the decode thread is paused (waiting)
// or not running, and reads a buffer without pausing only under the rule of its codes.
// The current item and the done markers are atomic, since the UI thread moves the
// current item while the decode thread works.
#pragma once

#include <atomic>

#include "engine/BufferSource.h"
#include "engine/DecodeTaskHost.h"
#include "engine/FullImageDecodeTask.h"
#include "engine/ItemSlot.h"
#include "engine/MainDecodeTask.h"
#include "engine/MediaItem.h"
#include "foundation/AcThread.h"
#include "foundation/ThreadChecker.h"
#include "platform/types.h"

class CZAVVideoThumnail;
class DecodeFinishedListener;
class IAlbumItemSource;
class ShareImageCacher;

class ImageProvider : public AcThread, private DecodeTaskHost {
 public:
  static constexpr DWORD kMaxItems = 99;
  // Fewer pool buffers than this and the scheduler shuts itself down.
  static constexpr DWORD kMinBuffers = 7;
  static constexpr DWORD kMainSliceMs = 5;
  static constexpr DWORD kFullSliceMs = 3;

  ImageProvider();
  ~ImageProvider() override;

  // Wires the scheduler and builds the pool; with too few buffers it shuts down again.
  void Init(IAlbumItemSource* itemSource, DecodeFinishedListener* listener, CZAVVideoThumnail* thumbnailer,
            ShareImageCacher* cacher);
  // Stops the thread, cancels both tasks, frees the pool and forgets the wiring.
  void Deinit();
  void CancelAllTasks();
  // Takes the item count anew from the item source and starts over at item 0. Only
  // while the decode thread is paused or not started; it stays paused.
  void ResetItems();
  // Clamped to the last item; restarts the search and resumes the thread when activated.
  void SetCurrentItem(DWORD index);
  void Activate();
  void Deactivate();
  // True when the item's decode failed.
  bool IsImageCorrupt(DWORD index);
  bool FindNextItemToDecode(LONG current, LONG lo, LONG hi, DWORD* index, BYTE* inWindow) override;

  // The item's texture from its decode buffer as an in-memory BMP, without waiting.
  bool GetImageBitmap(DWORD index, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth, DWORD* sourceHeight);
  // As GetImageBitmap, else decodes the item at once with the decode thread paused.
  bool ForceGetImageBitmap(DWORD index, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth, DWORD* sourceHeight);
  // The item's whole picture, decoded at once unless the full-image buffer holds it.
  bool GetFullImageBitmap(DWORD index, BYTE** bmp, DWORD* bmpSize, DWORD* sourceWidth, DWORD* sourceHeight,
                          DWORD* displayWidth, DWORD* displayHeight);
  // Decodes the first four items on the calling thread, after a list (re)load.
  void PreDecode();
  // Drops an item, moving the later slots down. The caller pauses the thread around it.
  void RemoveItem(DWORD index);
  void CancelTasksDueToItemRemove(LONG index);

  // A 16-bit BMP of the pixel block; false for a zero size or without memory.
  static bool MakeBitmapFile(DWORD width, DWORD height, const BYTE* pixels, BYTE** bmp, DWORD* bmpSize);
  // The window size for a pool of `buffers`: all but the temp and full-image buffer,
  // made odd, so that the window centres on the current item.
  static DWORD WindowSizeFor(DWORD buffers);

  DWORD ItemCount() const override { return m_ItemCount; }
  DWORD CurrentItem() const override { return m_CurrentItem.load(); }
  DWORD SensitiveBufferCount() const { return m_SensitiveBufferCount; }

 protected:
  // The decode thread's unit of work; always TRUE, so only a stop ends the thread.
  BOOL Step() override;

 private:
  // The current item clamped to the list, both done markers cleared; false, with item
  // 0, for an empty list.
  bool MoveCurrentItem(DWORD index);
  // What the two tasks use of the scheduler.
  DecodeWindow WindowAround(DWORD current) const override;
  ItemSlot& Slot(DWORD index) override { return m_Slots[index]; }
  DecodeBuffer* AcquireBuffer() override { return m_BufferSource.Acquire(); }
  DecodeBuffer* TempBuffer() const override { return m_TempBuffer; }
  DecodeBuffer* FullBuffer() const override { return m_FullBuffer; }
  // The item's path from the item source into `path` (empty, with a log line, when the
  // source has none) and its type.
  MediaType ReadItemPath(DWORD index, WCHAR (&path)[MAX_PATH]) const override;
  bool ReadItemCacheInfo(DWORD index, WCHAR (&path)[MAX_PATH], DWORD* width, DWORD* height) override;
  CZAVVideoThumnail* Thumbnailer() const override { return m_Thumbnailer; }
  DecodeFinishedListener* Listener() const override { return m_Listener; }
  // The full-image task's share of one pass of Step.
  void StepFullImageTask();
  // Items max(c - 2, 0) to min(c + 2, n - 1) all hold finished pictures.
  bool NeighbourhoodReady(DWORD current) const;
  // Every slot and the scheduler itself forget their buffers, before the pool is
  // destroyed or rebuilt; the tasks are cancelled first.
  void ForgetPoolBuffers();
  // Resumes the thread when activated; after a request that paused it.
  void ResumeIfActivated();

  IAlbumItemSource* m_ItemSource = nullptr;
  DecodeFinishedListener* m_Listener = nullptr;
  CZAVVideoThumnail* m_Thumbnailer = nullptr;
  ShareImageCacher* m_Cacher = nullptr;
  BufferSource m_BufferSource;
  DecodeBuffer* m_TempBuffer = nullptr;
  DecodeBuffer* m_FullBuffer = nullptr;
  DWORD m_SensitiveBufferCount = 0;
  ItemSlot m_Slots[kMaxItems];
  DWORD m_ItemCount = 0;
  std::atomic<DWORD> m_CurrentItem{0};
  std::atomic<LONG> m_MainDoneIndex{-1};
  std::atomic<LONG> m_FullDoneIndex{-1};
  MainDecodeTask m_MainTask{this};
  FullImageDecodeTask m_FullTask{this};
  BYTE m_Activated = 1;
  THREAD_CHECKER(m_UiThread);
};
