// A cache entry as a damaged slot or a foreign writer may hand it back: the read's
// checks must reject it or copy out exactly its JPEG, never reading past the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/ImageCacheEntry.h"
#include "platform/debug_output.h"

// The rejections are logged; the output would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugOutputToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x20000) return 0;  // a slot holds at most 73728 bytes
  // An exact copy, so that a read past the entry's end is caught.
  auto entry = std::make_unique<BYTE[]>(size);
  if (size > 0) std::memcpy(entry.get(), data, size);
  ImageCacheInfo info = {};
  info.limitWidth = 128;
  info.limitHeight = 128;
  if (ReadImageCacheEntry(entry.get(), static_cast<DWORD>(size), info)) {
    if (!info.jpeg || info.jpeg->size > size - sizeof(ImageCacheEntryHeader)) __builtin_trap();
    if (info.jpeg->size > 0 && std::memcmp(info.jpeg->data, data + sizeof(ImageCacheEntryHeader), info.jpeg->size) != 0) {
      __builtin_trap();
    }
  }
  info.Reset();
  return 0;
}
