/*
 * Creates 16-bit and 24-bit bitmaps in memory and hands them out as numeric keys cast to handles.
 * Creation puts description and pixels into one locked table, where GetObjectW and DeleteObject
 * find them by key, so an unknown or deleted handle yields ERROR_INVALID_HANDLE and is never
 * dereferenced. The table entry owns the pixels, and the pointer given to the caller is good until
 * DeleteObject.
 */
#include "platform/gdi.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/handles.h"

namespace platform {
namespace {

// The description's bmBits points into pixels. Moving the struct keeps the heap address, so that
// pointer stays right inside the table.
struct DeviceIndependentBitmap {
  BITMAP description;
  std::unique_ptr<BYTE[]> pixels;
};

// GDI objects have a table of their own: a bitmap is no kernel object, and
// CloseHandle must not free one.
struct BitmapTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, DeviceIndependentBitmap> bitmaps;
  // Keys only step upwards by 4 and are not handed out again after a deletion, so a stale handle
  // does not find a newer bitmap.
  std::uintptr_t next = 0x20000;
};

BitmapTable& Table() {
  static BitmapTable* table = new BitmapTable;  // outlives every static destructor
  return *table;
}

std::uintptr_t KeyOf(HGDIOBJ object) { return reinterpret_cast<std::uintptr_t>(object); }

}  // namespace

HBITMAP CreateDeviceIndependentBitmap(LONG width, LONG height, WORD bitsPerPixel, void** bits) {
  if (bits) *bits = nullptr;
  if ((bitsPerPixel != 16 && bitsPerPixel != 24) || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows are padded to whole 32-bit units: width 3 at 24 bits is 72 bits, (72 + 31) / 32 gives 3
  // units, so 12 bytes. The 64-bit type keeps the product from overflowing.
  const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(width)} * bitsPerPixel + 31) / 32 * 4;
  const std::uint64_t totalBytes = rowBytes * static_cast<std::uint32_t>(height);
  // Since height is at least 1, this limit also guarantees that rowBytes fits the LONG it is cast
  // to below.
  if (totalBytes > static_cast<std::uint64_t>(std::numeric_limits<LONG>::max())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The trailing parentheses zero the pixels, and nothrow turns a failed allocation into a null to
  // report.
  std::unique_ptr<BYTE[]> pixels(new (std::nothrow) BYTE[totalBytes]());
  if (!pixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }

  DeviceIndependentBitmap bitmap;
  bitmap.description = BITMAP{0, width, height, static_cast<LONG>(rowBytes), 1, bitsPerPixel, pixels.get()};
  bitmap.pixels = std::move(pixels);
  void* firstRow = bitmap.description.bmBits;

  BitmapTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const std::uintptr_t key = table.next;
  table.next += 4;
  table.bitmaps.emplace(key, std::move(bitmap));
  if (bits) *bits = firstRow;
  return reinterpret_cast<HBITMAP>(key);
}

}  // namespace platform

int GetObjectW(HGDIOBJ object, int bufferSize, LPVOID buffer) {
  platform::BitmapTable& table = platform::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.bitmaps.find(platform::KeyOf(object));
  if (it == table.bitmaps.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the size needed, but only a live handle gets that answer.
  if (!buffer) return static_cast<int>(sizeof(BITMAP));
  if (bufferSize < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, &it->second.description, sizeof(BITMAP));
  return static_cast<int>(sizeof(BITMAP));
}

BOOL DeleteObject(HGDIOBJ object) {
  platform::DeviceIndependentBitmap doomed;
  {
    platform::BitmapTable& table = platform::Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.bitmaps.find(platform::KeyOf(object));
    if (it == table.bitmaps.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    doomed = std::move(it->second);
    table.bitmaps.erase(it);
  }
  return TRUE;  // the pixels are freed outside the table lock
}

namespace platform::testing {

std::size_t LiveBitmapCount() {
  BitmapTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.bitmaps.size();
}

}  // namespace platform::testing
