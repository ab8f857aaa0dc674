// One process's view of the image cache's mapped table: adds keys (evicting the
// least recently used entry when the store is full), marks entries as used, answers
// sizes and slots, hands out strictly increasing time stamps and keeps the two
// version words of each slot that let a reader detect an overlapping write.
//
// The manager takes no lock: its callers hold the named table mutex around every
// call. Each operation loads the header fields from the table, works on copies and
// stores them back on success, so every process mapping the table sees the others'
// changes. A header whose counts are out of range, or an entry naming a slot outside
// the store, fails the operation; no access leaves the tables.
#pragma once

#include "engine/FileCacheTable.h"
#include "platform/types.h"

class FileCacheManager {
 public:
  // Marks a slot index that a lookup did not find.
  static constexpr DWORD kNoSlot = 0xFFFFFFFFu;

  // The last time stamp starts as the current time.
  FileCacheManager();

  // Points the manager at the header fields and the three tables of a mapped view
  // of kTableBytes bytes.
  void Attach(void* view);

  // The copy of the last time stamp, written by a table reset.
  const SYSTEMTIME& LastTime() const { return m_LastTime; }

  // Whether the header's counts are in range; logs when not.
  bool CheckHeader();
  // Whether the table holds everything its operations keep true (counts in range,
  // the slots in use exactly 0 to TotalFileCount - 1 and each named once in each
  // table, keys well formed, sorted, unique and agreeing with the slot table, sizes
  // within a slot, stamps strictly newest first and agreeing with it); logs what
  // is wrong.
  bool CheckTable();

  // Adds a key that is not in the table; true and the slot where its entry goes.
  bool Add(LPCWSTR key, DWORD size, DWORD* slot);
  // True when the key exists; it is then the most recently used.
  bool Modify(LPCWSTR key);
  // The entry's recorded size and its slot; 0 and kNoSlot when the key is absent.
  DWORD GetCacheSizeAndIndex(LPCWSTR key, DWORD* slot);
  // Records a new entry size for a slot in use.
  bool SetRecordedSize(DWORD slot, DWORD size);
  // which 0: version0 becomes a fresh value, handed back; which 1: version1 = *value.
  bool WriteVersion(LPCWSTR key, int which, DWORD* value);
  // version0 of the key's slot.
  bool GetVersion(LPCWSTR key, DWORD* value);
  // The key exists, its version words are equal and, for a non-zero value, equal it.
  bool CheckVersion(LPCWSTR key, DWORD value);

  // Puts a FileTable entry at its sorted place among the entries in use; `hole` is
  // the position that the entry leaves free (its old place, or just after the last
  // entry for a new one).
  void InsertSorted(const file_cache_table::FileEntry& entry, DWORD hole);

  // Case-insensitive comparison of two keys of at most kKeyUnits units.
  static int FileTableCompare(const WCHAR* a, const WCHAR* b);
  // a's field minus b's for the first field that differs (year, month, day, hour,
  // minute, second, milliseconds; the day of week is not compared); 0 when equal.
  static int CompareSystemTime(const SYSTEMTIME* a, const SYSTEMTIME* b);
  // CompareSystemTime(b, a): the TimeTable's newest-first order.
  static int TimeTableCompare(const SYSTEMTIME* a, const SYSTEMTIME* b);

 private:
  // Loads the four header copies; false when the counts are out of range.
  bool LoadHeader();
  void StoreHeader();
  // The next stamp: now, or the last stamp plus 1 ms when now is not later.
  SYSTEMTIME MakeTimeStamp();
  // A value for version0 that no reader of the slot can have seen before.
  DWORD FreshVersion(DWORD current) const;
  // Whether a slot index read from the tables lies in the store; logs when not.
  bool SlotInRange(DWORD slot) const;
  // Position of the key among the FileTable entries in use, or -1.
  int FindFile(LPCWSTR key) const;
  // The slot of a key in use, the header loaded and stored back; kNoSlot when the
  // header or the slot is damaged, or when the key is absent, which logs
  // `absentMessage` (a format of at most one %d, `messageValue`).
  DWORD SlotOf(LPCWSTR key, LPCWSTR absentMessage, int messageValue = 0);
  // Position of the stamp among the TimeTable entries in use, or -1.
  int FindTime(const SYSTEMTIME& time) const;

  // Copies of the header fields.
  DWORD m_MaxFileCount = 0;
  DWORD m_TotalFileCount = 0;
  SYSTEMTIME m_LastTime{};
  WORD m_Reserved = 0;
  // The tables and header fields in the mapped view.
  file_cache_table::SlotEntry* m_SlotTable = nullptr;
  file_cache_table::FileEntry* m_FileTable = nullptr;
  file_cache_table::TimeEntry* m_TimeTable = nullptr;
  void* m_View = nullptr;
  DWORD* m_ViewMaxFileCount = nullptr;
  DWORD* m_ViewTotalFileCount = nullptr;
  SYSTEMTIME* m_ViewLastTime = nullptr;
  WORD* m_ViewReserved = nullptr;
};
