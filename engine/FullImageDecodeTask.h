// The full-image decoder: the image decode task in full-image mode, rendering an
// item's whole, uncropped picture into the scheduler's full-image buffer, without the
// image cache. Done and failed are sticky for their item until the task is cancelled
// or set up for another one.
#pragma once

#include "engine/QTask_ImageDecode.h"
#include "platform/types.h"

struct DecodeBuffer;
class DecodeTaskHost;

class FullImageDecodeTask {
 public:
  enum State : DWORD {
    kIdle = 0,
    kRunning = 1,
    kDone = 2,    // the full-image buffer holds the picture
    kFailed = 3,
  };

  explicit FullImageDecodeTask(DecodeTaskHost* owner) : m_Owner(owner) {}
  ~FullImageDecodeTask();
  FullImageDecodeTask(const FullImageDecodeTask&) = delete;
  FullImageDecodeTask& operator=(const FullImageDecodeTask&) = delete;

  int InitTask(DWORD index);
  // Takes the outcome of the finished decode: sizes, display size, state.
  int FinishTask();
  void CancelTask();
  // One slice of a running decode, ending at the tick count `deadline`; a decode that
  // ends in it is finished (FinishTask).
  void RunFor(DWORD deadline);
  // A decode set up and neither done nor failed, run to its end on the calling thread
  // and finished; done and failed stay as they are.
  void RunToEnd();

  bool IsIdle() const { return m_State == kIdle; }
  // The item of the current or last decode (0 when idle), and the state of the task.
  DWORD Index() const { return m_Index; }
  DWORD State() const { return m_State; }
  // The size to show the whole picture at, once done; 1 × 1 when idle.
  DWORD DisplayWidth() const { return m_DisplayWidth; }
  DWORD DisplayHeight() const { return m_DisplayHeight; }

 private:
  DecodeTaskHost* m_Owner;
  DWORD m_Index = 0;
  DecodeBuffer* m_Buffer = nullptr;  // the full-image buffer while set up
  QTask_ImageDecode m_Task;
  DWORD m_State = kIdle;
  // The centred crop of the picture's aspect class, or its source size when it has
  // exactly the class's aspect: the size to show the whole picture at.
  DWORD m_DisplayWidth = 1;
  DWORD m_DisplayHeight = 1;
};
