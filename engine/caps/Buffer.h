// CodecBuffer: a byte block that is either owned (counted allocation) or borrowed
// (a decode buffer's data block). Its first two fields have CapsBuffer's layout, so
// a CodecBuffer is handed to the kit wherever a CapsBuffer is wanted.
#pragma once

#include <cstddef>

#include "caps/caps_types.h"
#include "platform/types.h"

struct CodecBuffer {
  DWORD size;
  BYTE* data;
  // Bytes per row of a 16-bit image: (2 * width + 3) rounded down to a multiple of 4; 0 otherwise.
  DWORD stride;
  // 1: the block belongs to someone else and is never freed here.
  BYTE notOwned;

  // Users zero the record when they make it (CodecBuffer b = {};).
  ~CodecBuffer() { Free(); }

  // A block for a 16-bit image of width x height, rows padded to 4 bytes.
  bool AllocateImage(DWORD width, DWORD height);
  // A block of n bytes.
  bool Allocate(DWORD n);
  // The whole file, read in one go.
  bool LoadFile(LPCWSTR path);
  // Gives an owned block back; every field becomes 0. Safe on an empty record.
  void Free();

  CapsBuffer* AsCapsBuffer() { return reinterpret_cast<CapsBuffer*>(this); }
  const CapsBuffer* AsCapsBuffer() const { return reinterpret_cast<const CapsBuffer*>(this); }
};

static_assert(offsetof(CodecBuffer, size) == offsetof(CapsBuffer, size));
static_assert(offsetof(CodecBuffer, data) == offsetof(CapsBuffer, data));
