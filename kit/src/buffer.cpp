// CapsBufferCreate, CapsBufferDestroy and the growth of kit buffers.
#include <cstring>

#include "caps/caps_memory.h"
#include "kit_buffer.h"
#include "kit_memory.h"

namespace caps {

// Raises the capacity without changing size. The cast relies on the public part lying at the start
// of a KitBuffer, so the buffer must come from CapsBufferCreate.
CapsResult ReserveBuffer(CapsBuffer* buffer, std::uint32_t capacity) {
  auto* kitBuffer = reinterpret_cast<KitBuffer*>(buffer);
  if (capacity <= kitBuffer->capacity) return CERR_OK;
  auto* data = static_cast<std::uint8_t*>(KitAllocate(capacity));
  if (!data) return CERR_MEMORY_ALLOCATION_FAILED;
  if (buffer->size) std::memcpy(data, buffer->data, buffer->size);
  // The old block goes only once its replacement holds the contents, so a failed allocation leaves
  // the buffer as it was.
  KitFree(buffer->data);
  buffer->data = data;
  kitBuffer->capacity = capacity;
  return CERR_OK;
}

}  // namespace caps

CapsResult CapsBufferCreate(uint32_t size, CapsBuffer** buffer) {
  if (!buffer) return CERR_ILLEGAL_ARGUMENT;
  *buffer = nullptr;
  auto* created = caps::KitNew<caps::KitBuffer>();
  if (!created) return CERR_MEMORY_ALLOCATION_FAILED;
  *created = caps::KitBuffer{{0, nullptr}, 0};
  // A size of zero leaves data null and capacity 0; ReserveBuffer can still grow such a buffer
  // later.
  if (size) {
    created->pub.data = static_cast<uint8_t*>(caps::KitAllocate(size, true));
    if (!created->pub.data) {
      caps::KitDelete(created);
      return CERR_MEMORY_ALLOCATION_FAILED;
    }
    created->pub.size = size;
    created->capacity = size;
  }
  *buffer = &created->pub;
  return CERR_OK;
}

CapsResult CapsBufferDestroy(CapsBuffer* buffer) {
  if (!buffer) return CERR_OK;
  auto* kitBuffer = reinterpret_cast<caps::KitBuffer*>(buffer);
  // The data pointer lives inside the struct, so its block must be freed first.
  caps::KitFree(kitBuffer->pub.data);
  caps::KitDelete(kitBuffer);
  return CERR_OK;
}
