#include "engine/caps/Buffer.h"

#include <exception>

#include "engine/caps/ErrorLocation.h"
#include "foundation/CountedAllocation.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/files.h"
#include "platform/handles.h"

namespace {

// A counted block; an exception from the allocator is logged and reported as no block.
BYTE* AllocateBlock(DWORD size) {
  try {
    return static_cast<BYTE*>(CountedAlloc(size));
  } catch (const std::exception&) {
    CODEC_LOG_VALUE(size, kBufferSource);
    return nullptr;
  }
}

}  // namespace

bool CodecBuffer::AllocateImage(DWORD width, DWORD height) {
  Free();
  // Computed in 64 bits so that the limit test below sees the true size. Width 5 gives 13, rounded
  // down to 12 bytes a row; 65536 × 32768 gives 4294967296 bytes, one past the limit, which 32
  // bits would have cut to 0.
  const unsigned long long rowBytes = (2ull * width + 3) & ~3ull;
  const unsigned long long total = rowBytes * height;
  if (total > 0xFFFFFFFFull) {
    CODEC_LOG(kBufferSource);
    return false;
  }
  data = AllocateBlock(static_cast<DWORD>(total));
  if (data == nullptr) {
    CODEC_LOG(kBufferSource);
    return false;
  }
  stride = static_cast<DWORD>(rowBytes);
  size = static_cast<DWORD>(total);
  return true;
}

bool CodecBuffer::Allocate(DWORD n) {
  Free();
  data = AllocateBlock(n);
  if (data == nullptr) {
    CODEC_LOG(kBufferSource);
    Free();
    return false;
  }
  size = n;
  return true;
}

bool CodecBuffer::LoadFile(LPCWSTR path) {
  Free();
  ScopedFileHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    const DWORD error = GetLastError();
    CODEC_LOG_PATH(path, kBufferSource);
    CODEC_LOG_VALUE(error, kBufferSource);
    return false;
  }
  DWORD sizeHigh = 0;
  const DWORD fileSize = GetFileSize(file.Get(), &sizeHigh);
  // A file of 4 GiB or more cannot be held; it fails like a block that cannot be had.
  if (sizeHigh == 0 && fileSize != INVALID_FILE_SIZE) data = AllocateBlock(fileSize);
  if (data == nullptr) {
    CODEC_LOG_PATH(path, kBufferSource);
    CODEC_LOG_VALUE(fileSize, kBufferSource);
    return false;
  }
  size = fileSize;
  DWORD read = 0;
  if (!ReadFile(file.Get(), data, fileSize, &read, nullptr) || read < fileSize) {
    CODEC_LOG_PATH(path, kBufferSource);
    CODEC_LOG_VALUE(fileSize, kBufferSource);
    file.Reset();
    Free();
    return false;
  }
  return true;
}

void CodecBuffer::Free() {
  // A borrowed block is only forgotten. Clearing the fields makes a second call, such as the
  // destructor's, do nothing.
  if (data != nullptr && !notOwned) CountedFree(data);
  size = 0;
  data = nullptr;
  stride = 0;
  notOwned = 0;
}
