// The facade's listener of the decode scheduler: hands each finished item to the
// UI thread.
#pragma once

#include "engine/DecodeFinishedListener.h"
#include "platform/types.h"

class ZAVVistorel;

class DecodeFinishedRelay : public DecodeFinishedListener {
 public:
  explicit DecodeFinishedRelay(ZAVVistorel* owner) : m_Owner(owner) {}
  ~DecodeFinishedRelay() override = default;
  DecodeFinishedRelay(const DecodeFinishedRelay&) = delete;
  DecodeFinishedRelay& operator=(const DecodeFinishedRelay&) = delete;
  // Any thread: posts the facade's MainThreadFinishDecode to the UI thread.
  void OnDecodeFinished(DWORD index, int hasBuffer) override;

 private:
  ZAVVistorel* m_Owner;
};
