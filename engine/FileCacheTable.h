// The layout of the image cache's table file "PG_IC_R", mapped into memory by every
// process that uses the cache: a 32-byte header, then the slot, file and time
// tables of 95 entries each (the 95th entry is never used). Numbers are
// little-endian; time stamps are SYSTEMTIMEs in UTC; keys are zero-terminated
// UTF-16 in fields of 260 units.
#pragma once

#include <bit>
#include <cstddef>

#include "platform/types.h"

static_assert(std::endian::native == std::endian::little, "the cache files are little-endian");

namespace file_cache_table {

constexpr DWORD kSlotSize = 73728;     // bytes of one slot in the data file (0x12000)
constexpr DWORD kMaxFileCount = 94;    // slots of the data file
constexpr DWORD kTableEntries = 95;    // entries of each table
constexpr std::size_t kKeyUnits = 260; // units of a key field
constexpr std::size_t kTableBytes = 103772;

struct Header {
  DWORD slotSize;
  DWORD maxFileCount;
  DWORD totalFileCount;  // slots in use
  SYSTEMTIME lastTime;   // the last time stamp handed out
  WORD reserved;
  WORD zero;
};

// Slot i of the data file.
struct SlotEntry {
  WCHAR key[kKeyUnits];
  DWORD size;  // bytes of the entry
  SYSTEMTIME time;  // last storing or reading
  DWORD version0;
  DWORD version1;
};

// Sorted by key, compared without regard to case.
struct FileEntry {
  WCHAR key[kKeyUnits];
  DWORD slot;
};

// From the newest stamp to the oldest.
struct TimeEntry {
  SYSTEMTIME time;
  DWORD slot;
};

struct Table {
  Header header;
  SlotEntry slots[kTableEntries];
  FileEntry files[kTableEntries];
  TimeEntry times[kTableEntries];
};

static_assert(sizeof(Header) == 32);
static_assert(sizeof(SlotEntry) == 548);
static_assert(sizeof(FileEntry) == 524);
static_assert(sizeof(TimeEntry) == 20);
static_assert(offsetof(Table, slots) == 32);
static_assert(offsetof(Table, files) == 52092);
static_assert(offsetof(Table, times) == 101872);
static_assert(sizeof(Table) == kTableBytes);

}  // namespace file_cache_table
