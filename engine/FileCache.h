// The image cache store on disk: at most 94 entries of at most 73728 bytes, keyed by
// a source file's path and last-write time, in three files of the folder
// "\Application Data\ZAV\ZAV Album\Cache\":
//   "PG_IC_C"  the slot data file: the verify code, then one fixed-size slot per entry;
//   "PG_IC_R"  the table (FileCacheTable.h), mapped into memory by every user under
//              a mapping named by its own path;
//   "PG_IC_L"  an empty marker that exists while a user runs. Each user holds a
//              shared lock on it from its start to its end; the last user to end
//              normally deletes it. A start that finds it and can take its lock
//              alone knows that the last user did not end normally, and rebuilds
//              the other two files; one that finds it locked shares the cache.
//
// Starts and ends take the writer mutex, so one process at a time decides what
// the marker means. The table's invariants are checked whenever the table mutex is
// taken: a table found damaged, or left by a holder that died, is reset and logged.
//
// Shared with every process that uses the same files and names. The writer mutex
// "FILECACHEMUTEX_RadovImageCache" is held through a whole store operation and
// through the start; the table mutex "FILECACHETABLEMUTEX" only around table
// operations; a writer takes the writer mutex first. A read takes only the table
// mutex and detects an overlapping write by the slot's two version words.
#pragma once

#include "engine/FileCacheTable.h"
#include "foundation/ScopedKernelHandle.h"
#include "foundation/ScopedMappedView.h"
#include "platform/types.h"

class FileCacheManager;

namespace file_cache_testing {
// Called inside every push right after the table's Add, with both mutexes held,
// for the tests that stop or kill a writer at that point; null for none.
void SetAfterAddHook(void (*hook)());
}  // namespace file_cache_testing

// A cache key: 32 upper-case hexadecimal digits, terminated.
struct FileCacheKey {
  WCHAR text[33];
};

class FileCache {
 public:
  // Creates or opens both named mutexes; nothing else is touched before Init.
  FileCache();
  // Frees the table view (flushed to the file), closes the files and, once
  // InitFiles has run, deletes the marker. The data and table files stay.
  ~FileCache();
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  // The start: rebuilds both files after an abnormal close or a failed first attempt.
  bool Init();
  // Opens or creates the data file, the table and the marker.
  bool InitFiles();
  // Opens, maps, resets when needed and checks the table file.
  bool InitMapping(bool reset);

  // Stores n bytes under the key of (path, time).
  bool Push(LPCWSTR path, const FILETIME& lastWriteTime, const BYTE* data, DWORD n);
  // Reads the entry of (path, time). With *block null and *size 0 the cache
  // allocates the block (counted; the caller frees it with CountedFree, also after a
  // failure); with a block, *size must be the entry's size.
  bool GetCacheDirect(LPCWSTR path, const FILETIME& lastWriteTime, BYTE** block, DWORD* size);

  bool CheckCacheFile();
  bool WriteVerifyCacheCode();
  bool LoadOneFile(DWORD slot, DWORD slotSize, BYTE* block, DWORD n);
  bool WriteOneFile(DWORD slot, DWORD slotSize, const BYTE* data, DWORD n);

  static FileCacheKey MakeCacheKey(LPCWSTR path, const FILETIME& lastWriteTime);

  static constexpr DWORD kVerifyCacheCode = 0x20091007;

 private:
  enum class MarkerState { kAbsent, kInUse, kLeftBehind };
  // What the marker says: no marker, one held by running users, or one that the
  // last user left behind.
  MarkerState ProbeMarker();
  // The start's decision and its files, with the writer mutex held.
  bool Start();
  // Takes the table mutex. A holder that died may have left the table half changed,
  // and a key may then name a slot whose versions still vouch for another entry's
  // bytes; so may a damaged table. Such a table is reset before anyone uses it again.
  void LockTable();
  void ResetTable(const SYSTEMTIME& lastTime);
  void CloseMapping();

  WCHAR m_TablePath[MAX_PATH];
  DWORD m_SlotSize;
  ScopedFileHandle m_DataFile;
  DWORD m_VerifyCacheCode;
  ScopedFileHandle m_TableFile;
  ScopedKernelHandle m_Mapping;
  ScopedMappedView m_View;
  DWORD m_MappedSize;
  int m_Initialised;
  ScopedFileHandle m_Marker;  // open and share-locked while this user runs
  ScopedKernelHandle m_WriterMutex;
  ScopedKernelHandle m_TableMutex;
  FileCacheManager* m_Manager;
};
