// Critical sections: process-local locks that the owning thread can enter again.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <pthread.h>

#include "platform/types.h"

struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
// Waits until the section is free or already the caller's; each Enter needs a Leave.
void EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the section was taken without waiting.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

#pragma GCC visibility pop
