// The decode scheduler's report of a finished item of its window.
#pragma once

#include "platform/types.h"

class DecodeFinishedListener {
 public:
  virtual ~DecodeFinishedListener() {}
  // `hasBuffer` is 1 when the item's picture now lies in a pool buffer, 0 when the
  // decode failed or ran in the temp buffer. Called on whichever thread finished the
  // decode: the decode thread, or the UI thread for forced and first decodes.
  virtual void OnDecodeFinished(DWORD index, int hasBuffer) = 0;
};
