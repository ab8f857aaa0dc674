// Buffers made by CapsBufferCreate: a CapsBuffer with the capacity of its block,
// so that an encoder can grow it.
#pragma once

#include <cstdint>

#include "caps/caps_types.h"

namespace caps {

struct KitBuffer {
  CapsBuffer pub;  // first, so that a CapsBuffer* of the kit is a KitBuffer*
  std::uint32_t capacity;
};

// Makes room for at least `capacity` bytes, keeping the first `pub.size` bytes.
CapsResult ReserveBuffer(CapsBuffer* buffer, std::uint32_t capacity);

}  // namespace caps
