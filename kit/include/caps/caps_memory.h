// The kit's memory hooks and its growable byte buffers.
#pragma once

#include "caps/caps_types.h"

typedef void* (*CapsAllocHook)(uint32_t size);
typedef void (*CapsFreeHook)(void* block);

// Routes all of the kit's allocations through `alloc` and `free`; two nulls bring
// back malloc and free. Call it before the kit allocates anything: a block must go
// back to the hook that gave it.
CAPS_EXTERN_C CAPS_API void CapsSetMemoryHooks(CapsAllocHook alloc, CapsFreeHook free);

// A buffer of `size` bytes (zeroed; no data block for size 0). Buffers that an
// encoder writes into must come from here: the encoder grows them.
CAPS_EXTERN_C CAPS_API CapsResult CapsBufferCreate(uint32_t size, CapsBuffer** buffer);
// Frees the buffer and its bytes; null does nothing.
CAPS_EXTERN_C CAPS_API CapsResult CapsBufferDestroy(CapsBuffer* buffer);
