#include "engine/FileCacheManager.h"

#include <cstdint>
#include <cstring>

#include "DebLog/DebLog.h"
#include "platform/clock.h"

using namespace file_cache_table;

namespace {

// Copies a key into a field of kKeyUnits units, terminated and zero-filled.
void CopyKey(WCHAR (&field)[kKeyUnits], LPCWSTR key) {
  std::size_t units = 0;
  while (units < kKeyUnits - 1 && key[units] != 0) {
    field[units] = key[units];
    ++units;
  }
  std::memset(field + units, 0, (kKeyUnits - units) * sizeof(WCHAR));
}

WCHAR FoldCase(WCHAR unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + (u'a' - u'A')) : unit; }

// The position among the first `count` entries of a table sorted in the order that
// `order` compares, where it gives 0 (the entry's order against the one sought); -1
// when there is none.
template <class Order>
int BinarySearch(DWORD count, Order order) {
  int low = 0, high = static_cast<int>(count) - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const int compared = order(middle);
    if (compared == 0) return middle;
    if (compared < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

// 32 upper-case hexadecimal digits, terminated: the only keys a cache makes.
bool IsCacheKey(const WCHAR (&key)[kKeyUnits]) {
  for (std::size_t i = 0; i < 32; ++i) {
    const WCHAR unit = key[i];
    if (!((unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'F'))) return false;
  }
  return key[32] == 0;
}

void LogDamagedHeader(DWORD maxFileCount, DWORD totalFileCount) {
  DEBLOG(u"FileCacheManager - table header damaged : MaxFileCount %u, TotalFileCount %u !", maxFileCount,
         totalFileCount);
}

}  // namespace

FileCacheManager::FileCacheManager() { GetSystemTime(&m_LastTime); }

void FileCacheManager::Attach(void* view) {
  auto* table = static_cast<Table*>(view);
  m_View = view;
  m_SlotTable = table->slots;
  m_FileTable = table->files;
  m_TimeTable = table->times;
  m_ViewMaxFileCount = &table->header.maxFileCount;
  m_ViewTotalFileCount = &table->header.totalFileCount;
  m_ViewLastTime = &table->header.lastTime;
  m_ViewReserved = &table->header.reserved;
}

bool FileCacheManager::LoadHeader() {
  m_MaxFileCount = *m_ViewMaxFileCount;
  m_TotalFileCount = *m_ViewTotalFileCount;
  m_LastTime = *m_ViewLastTime;
  m_Reserved = *m_ViewReserved;
  // Counts beyond the tables would lead lookups and slot accesses outside them.
  if (m_MaxFileCount == 0 || m_MaxFileCount > kMaxFileCount || m_TotalFileCount > kMaxFileCount) {
    LogDamagedHeader(m_MaxFileCount, m_TotalFileCount);
    return false;
  }
  return true;
}

void FileCacheManager::StoreHeader() {
  *m_ViewMaxFileCount = m_MaxFileCount;
  *m_ViewTotalFileCount = m_TotalFileCount;
  *m_ViewLastTime = m_LastTime;
  *m_ViewReserved = m_Reserved;
}

bool FileCacheManager::CheckHeader() {
  if (!LoadHeader()) return false;
  if (m_TotalFileCount > m_MaxFileCount) {
    LogDamagedHeader(m_MaxFileCount, m_TotalFileCount);
    return false;
  }
  return true;
}

bool FileCacheManager::CheckTable() {
  if (!CheckHeader()) return false;
  // What the operations keep true, so that no lookup can lead to another key's slot:
  // the slots in use are exactly 0 to TotalFileCount - 1, each named once in each
  // table; the keys are well formed, sorted and unique, and agree with the slot
  // table; the stamps run strictly from the newest to the oldest and agree with it.
  bool fileNamed[kTableEntries] = {}, timeNamed[kTableEntries] = {};
  for (DWORD i = 0; i < m_TotalFileCount; ++i) {
    const FileEntry& file = m_FileTable[i];
    const TimeEntry& time = m_TimeTable[i];
    if (!SlotInRange(file.slot) || !SlotInRange(time.slot)) return false;
    if (file.slot >= m_TotalFileCount || fileNamed[file.slot] || time.slot >= m_TotalFileCount ||
        timeNamed[time.slot]) {
      DEBLOG(u"FileCacheManager - table entry %u names slot %u/%u twice or unused !", i, file.slot, time.slot);
      return false;
    }
    fileNamed[file.slot] = timeNamed[time.slot] = true;
    const SlotEntry& slot = m_SlotTable[file.slot];
    if (!IsCacheKey(file.key) || FileTableCompare(file.key, slot.key) != 0 ||
        (i > 0 && FileTableCompare(m_FileTable[i - 1].key, file.key) >= 0)) {
      DEBLOG(u"FileCacheManager - table key %u damaged or out of order !", i);
      return false;
    }
    if (slot.size > kSlotSize) {
      DEBLOG(u"FileCacheManager - table slot %u records %u bytes !", file.slot, slot.size);
      return false;
    }
    if (CompareSystemTime(&time.time, &m_SlotTable[time.slot].time) != 0 ||
        (i > 0 && CompareSystemTime(&m_TimeTable[i - 1].time, &time.time) <= 0) ||
        (i == 0 && CompareSystemTime(&m_LastTime, &time.time) < 0)) {
      DEBLOG(u"FileCacheManager - table stamp %u damaged or out of order !", i);
      return false;
    }
  }
  return true;
}

bool FileCacheManager::SlotInRange(DWORD slot) const {
  if (slot < m_MaxFileCount) return true;
  DEBLOG(u"FileCacheManager - table names slot %u outside the store !", slot);
  return false;
}

SYSTEMTIME FileCacheManager::MakeTimeStamp() {
  SYSTEMTIME stamp;
  GetSystemTime(&stamp);
  if (CompareSystemTime(&stamp, &m_LastTime) <= 0) {
    stamp = m_LastTime;
    // No carry into the seconds, so values above 999 occur; only a field that would
    // wrap to 0 carries, or the stamps would fall back and the time table lose its order.
    if (stamp.wMilliseconds == 0xFFFF) {
      stamp.wMilliseconds = 0;
      ++stamp.wSecond;
    } else {
      ++stamp.wMilliseconds;
    }
  }
  m_LastTime = stamp;
  return stamp;
}

DWORD FileCacheManager::FreshVersion(DWORD current) const {
  // The tick count while it is later than the current value, else the value after
  // it: a slot's versions only ever grow (modulo 2^32), so a reader that saw an
  // earlier value can never see it come back while a write overlapped its read.
  const DWORD tick = GetTickCount();
  return static_cast<std::int32_t>(tick - current) > 0 ? tick : current + 1;
}

int FileCacheManager::FindFile(LPCWSTR key) const {
  return BinarySearch(m_TotalFileCount, [&](int entry) { return FileTableCompare(m_FileTable[entry].key, key); });
}

int FileCacheManager::FindTime(const SYSTEMTIME& time) const {
  return BinarySearch(m_TotalFileCount, [&](int entry) { return TimeTableCompare(&m_TimeTable[entry].time, &time); });
}

bool FileCacheManager::Add(LPCWSTR key, DWORD size, DWORD* slotOut) {
  if (!LoadHeader()) return false;
  const SYSTEMTIME stamp = MakeTimeStamp();
  DWORD slot;
  if (m_TotalFileCount < m_MaxFileCount) {
    slot = m_TotalFileCount;
    SlotEntry& entry = m_SlotTable[slot];
    CopyKey(entry.key, key);
    entry.size = size;
    entry.time = stamp;  // the versions stay: the push that follows writes them
    FileEntry file;
    CopyKey(file.key, key);
    file.slot = slot;
    InsertSorted(file, m_TotalFileCount);
    std::memmove(&m_TimeTable[1], &m_TimeTable[0], m_TotalFileCount * sizeof(TimeEntry));
    m_TimeTable[0] = TimeEntry{stamp, slot};
    ++m_TotalFileCount;
  } else if (m_TotalFileCount == m_MaxFileCount) {
    // Full: the least recently used entry gives its slot up.
    slot = m_TimeTable[m_TotalFileCount - 1].slot;
    if (!SlotInRange(slot)) return false;
    // Looked up before anything is written, so a failure leaves the table as it was.
    const int found = FindFile(m_SlotTable[slot].key);
    if (found < 0) {
      DEBLOG(u"FileCache@ ADD() NG, Table search not complete !\n");
      return false;
    }
    SlotEntry& entry = m_SlotTable[slot];
    entry.time = stamp;
    entry.size = size;
    CopyKey(entry.key, key);
    FileEntry file;
    CopyKey(file.key, key);
    file.slot = slot;
    InsertSorted(file, static_cast<DWORD>(found));
    std::memmove(&m_TimeTable[1], &m_TimeTable[0], (m_TotalFileCount - 1) * sizeof(TimeEntry));
    m_TimeTable[0] = TimeEntry{stamp, slot};
  } else {
    DEBLOG(u"FileCache@ Add() NG, TotalFileCount more than MaxFileCount !!\n");
    return false;
  }
  StoreHeader();
  *slotOut = slot;
  return true;
}

bool FileCacheManager::Modify(LPCWSTR key) {
  if (!LoadHeader()) return false;
  const int file = FindFile(key);
  if (file < 0) return false;
  DWORD slot = m_FileTable[file].slot;
  if (!SlotInRange(slot)) return false;
  const int time = FindTime(m_SlotTable[slot].time);
  if (time < 0) {
    DEBLOG(u"FileCache@ Modify() NG, Table search not complete !\n");
    return false;
  }
  if (m_TimeTable[time].slot != slot) {
    DEBLOG(u"FileCache@ Modify() NG, FileTable and TimeTable Index not match !!");
    slot = m_TimeTable[time].slot;
    if (!SlotInRange(slot)) return false;
  }
  const SYSTEMTIME stamp = MakeTimeStamp();
  CopyKey(m_FileTable[file].key, key);
  m_SlotTable[slot].time = stamp;
  std::memmove(&m_TimeTable[1], &m_TimeTable[0], static_cast<DWORD>(time) * sizeof(TimeEntry));
  m_TimeTable[0] = TimeEntry{stamp, slot};
  StoreHeader();
  return true;
}

DWORD FileCacheManager::SlotOf(LPCWSTR key, LPCWSTR absentMessage, int messageValue) {
  if (!LoadHeader()) return kNoSlot;
  const int file = FindFile(key);
  if (file < 0) {
    DEBLOG(absentMessage, messageValue);
    return kNoSlot;
  }
  const DWORD slot = m_FileTable[file].slot;
  if (!SlotInRange(slot)) return kNoSlot;
  StoreHeader();
  return slot;
}

DWORD FileCacheManager::GetCacheSizeAndIndex(LPCWSTR key, DWORD* slotOut) {
  *slotOut = SlotOf(key, u"FileCacheManager - GetCacheSizeAndIndex() : File not found in FileTable !");
  return *slotOut == kNoSlot ? 0 : m_SlotTable[*slotOut].size;
}

bool FileCacheManager::SetRecordedSize(DWORD slot, DWORD size) {
  if (!LoadHeader() || !SlotInRange(slot)) return false;
  m_SlotTable[slot].size = size;
  return true;
}

bool FileCacheManager::WriteVersion(LPCWSTR key, int which, DWORD* value) {
  const DWORD slot = SlotOf(key, u"FileCacheManager - WriteVersion() : ptrFileTable = NULL !");
  if (slot == kNoSlot) return false;
  SlotEntry& entry = m_SlotTable[slot];
  if (which == 0) {
    entry.version0 = FreshVersion(entry.version0);
    *value = entry.version0;
  } else {
    entry.version1 = *value;
  }
  return true;
}

bool FileCacheManager::GetVersion(LPCWSTR key, DWORD* value) {
  const DWORD slot = SlotOf(key, u"FileCacheManager - GetVersion() : ptrFileTable == NULL !");
  if (slot == kNoSlot) return false;
  *value = m_SlotTable[slot].version0;
  return true;
}

bool FileCacheManager::CheckVersion(LPCWSTR key, DWORD value) {
  const int shown = static_cast<int>(value);
  const DWORD slot = SlotOf(key, u"FileCacheManager - CheckVersion%d() : File not found in FileTable !", shown);
  if (slot == kNoSlot) return false;
  const SlotEntry& entry = m_SlotTable[slot];
  if (entry.version0 != entry.version1) {
    DEBLOG(u"FileCacheManager - CheckVersion%d() : Version different 0 !", shown);
    return false;
  }
  if (value != 0 && entry.version0 != value) {
    DEBLOG(u"FileCacheManager - CheckVersion%d() : Version different 1 !", shown);
    return false;
  }
  return true;
}

void FileCacheManager::InsertSorted(const FileEntry& entry, DWORD hole) {
  const DWORD count = m_TotalFileCount;
  if (count > kMaxFileCount || hole > count) return;  // counts as the last header load left them
  // The first position whose key is not less than the entry's.
  DWORD low = 0, high = count;
  while (low < high) {
    const DWORD middle = low + (high - low) / 2;
    if (FileTableCompare(m_FileTable[middle].key, entry.key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  DWORD position = low;
  if (hole >= position) {
    std::memmove(&m_FileTable[position + 1], &m_FileTable[position], (hole - position) * sizeof(FileEntry));
  } else {
    std::memmove(&m_FileTable[hole], &m_FileTable[hole + 1], (position - 1 - hole) * sizeof(FileEntry));
    --position;
  }
  m_FileTable[position] = entry;
}

int FileCacheManager::FileTableCompare(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) {
    DEBLOG(u"FileCacheManager::FileTableCompare() : pointer1 is NULL !!! <---------- NG !!!");
    return 0;
  }
  for (std::size_t i = 0; i < kKeyUnits; ++i) {
    const WCHAR left = FoldCase(a[i]), right = FoldCase(b[i]);
    if (left != right) return static_cast<int>(left) - static_cast<int>(right);
    if (left == 0) break;
  }
  return 0;
}

int FileCacheManager::CompareSystemTime(const SYSTEMTIME* a, const SYSTEMTIME* b) {
  if (!a || !b) {
    DEBLOG(u"FileCacheManager::CompareSystemTime() : pointer is NULL !!! <---------- NG !!!");
    return 0;
  }
  const WORD SYSTEMTIME::*const fields[] = {&SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                            &SYSTEMTIME::wHour,   &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond,
                                            &SYSTEMTIME::wMilliseconds};
  for (auto field : fields) {
    if (a->*field != b->*field) return static_cast<int>(a->*field) - static_cast<int>(b->*field);
  }
  return 0;
}

int FileCacheManager::TimeTableCompare(const SYSTEMTIME* a, const SYSTEMTIME* b) {
  if (!a || !b) {
    DEBLOG(u"FileCacheManager::TimeTableCompare() : pointer1 is NULL !!! <---------- NG !!!");
    return 0;
  }
  return CompareSystemTime(b, a);
}
