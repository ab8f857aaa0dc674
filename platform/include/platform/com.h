// Joining and leaving COM, counted per thread. The class table and CoCreateInstance
// are in com_classes.h.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"

enum : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
};

constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// The thread's first join gives S_OK, a further join of the same model S_FALSE
// (both counted, each to be matched by CoUninitialize), a join of the other model
// RPC_E_CHANGED_MODE (not counted). `reserved` must be null (E_INVALIDARG).
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Undoes one counted join of the calling thread; without one it does nothing.
void CoUninitialize();

namespace platform {

// Whether the calling thread has joined COM (CoCreateInstance needs it).
bool IsComJoined();

namespace testing {

// While set, every join fails with E_OUTOFMEMORY and is not counted.
void SetComJoinRefused(bool refused);

}  // namespace testing
}  // namespace platform

#pragma GCC visibility pop
