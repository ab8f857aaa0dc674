/*
 * Binds each finished item to the facade's link, not its bare pointer, so a call run after the
 * facade's destruction does nothing.
 */
#include "service/DecodeFinishedRelay.h"

#include "service/PostToMainThread.h"
#include "service/Vistorel.h"

void DecodeFinishedRelay::OnDecodeFinished(DWORD index, int hasBuffer) {
  dravik::CThreadDispatcher* dispatcher = dravik::CThreadDispatcher::GetDispatcherForThread(0);
  const DWORD callId = dispatcher->GetNextID();
  PostToMainThread(dispatcher, callId, &ZAVVistorel::MainThreadFinishDecode, m_Owner->Link(), index, hasBuffer);
}
