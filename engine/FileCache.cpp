#include "engine/FileCache.h"

#include <atomic>
#include <cstring>
#include <new>

#include "DebLog/DebLog.h"
#include "engine/FileCacheManager.h"
#include "foundation/CountedBlock.h"
#include "platform/file_mapping.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/wide.h"

using namespace file_cache_table;

namespace {

constexpr WCHAR kDataPath[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_C";
constexpr WCHAR kTablePath[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_R";
constexpr WCHAR kMarkerPath[] = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_L";
constexpr WCHAR kWriterMutexName[] = u"FILECACHEMUTEX_RadovImageCache";
constexpr WCHAR kTableMutexName[] = u"FILECACHETABLEMUTEX";

// A positioned transfer from the start of the file, so that the threads sharing the
// data file's handle never move each other's file position.
OVERLAPPED At(unsigned long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

unsigned long long SlotOffset(DWORD slot, DWORD slotSize) {
  return sizeof(DWORD) + static_cast<unsigned long long>(slot) * slotSize;
}

// The byte of the marker that every user holds a shared lock on for its lifetime.
OVERLAPPED MarkerByte() { return At(0); }

bool LockMarker(HANDLE marker, DWORD flags) {
  OVERLAPPED at = MarkerByte();
  return LockFileEx(marker, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

void UnlockMarker(HANDLE marker) {
  OVERLAPPED at = MarkerByte();
  UnlockFileEx(marker, 0, 1, 0, &at);
}

// Opens the marker, sharing reading and writing with the other users but holding it
// against deletion while open.
HANDLE OpenMarker(DWORD disposition) {
  return CreateFileW(kMarkerPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::atomic<void (*)()> g_afterAddHook{nullptr};

// A file that is not there counts as deleted.
bool DeleteIfPresent(LPCWSTR path) {
  if (DeleteFileW(path)) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

FileCache::FileCache()
    : m_TablePath{},
      m_SlotSize(0),
      m_VerifyCacheCode(kVerifyCacheCode),
      m_MappedSize(kTableBytes),
      m_Initialised(0),
      m_WriterMutex(CreateMutexW(nullptr, FALSE, kWriterMutexName)),
      m_TableMutex(CreateMutexW(nullptr, FALSE, kTableMutexName)),
      m_Manager(nullptr) {}

FileCache::~FileCache() {
  // No start decides while a user ends, so none sees a marker about to go.
  const bool writerHeld =
      m_WriterMutex.IsValid() && WaitForSingleObject(m_WriterMutex.Get(), INFINITE) != WAIT_FAILED;
  if (m_Manager) {
    delete m_Manager;
    m_Manager = nullptr;
    m_DataFile.Reset();
    FlushViewOfFile(m_View.Get(), m_MappedSize);
    CloseMapping();
  }
  if (m_Marker.IsValid()) {
    // Only the last user deletes the marker: it can take the lock alone, and it
    // deletes it once its own handle is closed.
    UnlockMarker(m_Marker.Get());
    const bool lastUser = LockMarker(m_Marker.Get(), LOCKFILE_EXCLUSIVE_LOCK);
    m_Marker.Reset();
    if (lastUser) DeleteFileW(kMarkerPath);
  }
  if (writerHeld) ReleaseMutex(m_WriterMutex.Get());
  // The writer mutex is closed before the table mutex.
  m_WriterMutex.Reset();
  m_TableMutex.Reset();
}

bool FileCache::Init() {
  // Without both mutexes the cache cannot be shared safely; the files stay untouched.
  if (!m_WriterMutex.IsValid() || !m_TableMutex.IsValid()) {
    DEBLOG(u"FileCache::Init : mutex %s missing, cache not started !",
           m_WriterMutex.IsValid() ? kTableMutexName : kWriterMutexName);
    return false;
  }
  // One start or end at a time decides what the marker means.
  const DWORD wait = WaitForSingleObject(m_WriterMutex.Get(), INFINITE);
  if (wait == WAIT_FAILED) {
    DEBLOG(u"FileCache::Init : cannot take the writer mutex, Error : %d", GetLastError());
    return false;
  }
  // A writer that died left at most a slot whose versions differ.
  if (wait == WAIT_ABANDONED) DEBLOG(u"FileCache::Init : writer mutex abandoned by a writer that ended");
  const bool started = Start();
  ReleaseMutex(m_WriterMutex.Get());
  return started;
}

FileCache::MarkerState FileCache::ProbeMarker() {
  ScopedFileHandle marker(OpenMarker(OPEN_EXISTING));
  if (!marker.IsValid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? MarkerState::kAbsent
                                                                            : MarkerState::kLeftBehind;
  }
  // Every running user holds a shared lock on it: taken alone, nobody runs.
  const bool alone = LockMarker(marker.Get(), LOCKFILE_EXCLUSIVE_LOCK);
  if (alone) UnlockMarker(marker.Get());
  return alone ? MarkerState::kLeftBehind : MarkerState::kInUse;
}

bool FileCache::Start() {
  switch (ProbeMarker()) {
    case MarkerState::kInUse:
      // Users run on these files: share them, never delete them.
      return InitFiles();
    case MarkerState::kAbsent:
      if (InitFiles()) return true;
      break;
    case MarkerState::kLeftBehind:
      DEBLOG(u"Abnormal closed. Re-construct file cache");
      break;
  }
  // Both files go; a running user holds them open and so keeps them.
  const bool dataDeleted = DeleteIfPresent(kDataPath);
  const bool tableDeleted = DeleteIfPresent(kTablePath);
  if (!dataDeleted || !tableDeleted) return false;
  return InitFiles();
}

bool FileCache::InitFiles() {
  wcscpy(m_TablePath, kTablePath);
  m_SlotSize = kSlotSize;

  m_DataFile.Reset(CreateFileW(kDataPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!m_DataFile.IsValid()) {
    DEBLOG(u"!!!!! CreateOneFile %s Fail. Error : %d\n", kDataPath, GetLastError());
    return false;
  }
  m_Manager = new (std::nothrow) FileCacheManager;
  if (!m_Manager) {
    m_DataFile.Reset();
    return false;
  }
  const bool reset = !CheckCacheFile();
  if (!InitMapping(reset)) {
    DEBLOG(u">>> [ZAVAlbum] FileCacheManager Init Fail.\n");
    delete m_Manager;
    m_Manager = nullptr;
    m_DataFile.Reset();
    return false;
  }
  // The marker stays open, share-locked, for this user's lifetime; one that cannot
  // be made or locked fails nothing.
  m_Marker.Reset(OpenMarker(OPEN_ALWAYS));
  if (m_Marker.IsValid() && !LockMarker(m_Marker.Get(), 0)) {
    DEBLOG(u"FileCache::InitFiles : marker lock failed, Error : %d", GetLastError());
  }
  m_Initialised = 1;
  return true;
}

bool FileCache::InitMapping(bool reset) {
  const DWORD wait = WaitForSingleObject(m_WriterMutex.Get(), INFINITE);
  if (wait != WAIT_OBJECT_0) {
    // An abandoned mutex is owned all the same; keeping it would stop every writer.
    if (wait == WAIT_ABANDONED) ReleaseMutex(m_WriterMutex.Get());
    return false;
  }
  const bool tableExisted = GetFileAttributesW(m_TablePath) != INVALID_FILE_ATTRIBUTES;
  m_TableFile.Reset(CreateFileW(m_TablePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!m_TableFile.IsValid()) {
    DEBLOG(u"[ZAVAlbum] InitMapping CreateFile file, Error : %d\n", GetLastError());
    ReleaseMutex(m_WriterMutex.Get());
    return false;
  }
  m_Mapping.Reset(CreateFileMappingW(m_TableFile.Get(), nullptr, PAGE_READWRITE, 0, m_MappedSize, m_TablePath));
  if (!m_Mapping.IsValid()) {
    DEBLOG(u"[ZAVAlbum] InitMapping CreateFileMapping Fail\n");
    m_TableFile.Reset();
    ReleaseMutex(m_WriterMutex.Get());
    return false;
  }
  m_View.Reset(MapViewOfFile(m_Mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!m_View.IsValid()) {
    m_Mapping.Reset();
    m_TableFile.Reset();
    DEBLOG(u"[ZAVAlbum] InitMapping MapViewOfFile Fail\n");
    ReleaseMutex(m_WriterMutex.Get());
    return false;
  }
  const DWORD tableSize = GetFileSize(m_TableFile.Get(), nullptr);
  if (!tableExisted && (tableSize != kTableBytes || reset)) ResetTable(m_Manager->LastTime());
  m_Manager->Attach(m_View.Get());

  const DWORD recordedSlotSize = static_cast<const Table*>(m_View.Get())->header.slotSize;
  bool usable = true;
  if (recordedSlotSize != kSlotSize) {
    DEBLOG(u"[ZAVAlbum] Different SoltSize %d ,Record SoltSize %d.\n", kSlotSize, recordedSlotSize);
    usable = false;
  } else if (!m_Manager->CheckHeader()) {
    usable = false;  // garbage counts: rebuilt like a wrong slot size
  }
  if (!usable) {
    CloseMapping();
    ReleaseMutex(m_WriterMutex.Get());
    return false;
  }
  // A table kept from before names slot bytes that a data file without its code
  // no longer holds; one whose entries are damaged is reset before anyone uses it.
  LockTable();
  if (reset && tableExisted && static_cast<const Table*>(m_View.Get())->header.totalFileCount != 0) {
    DEBLOG(u"FileCache - data file without its code, table reset !");
    ResetTable(static_cast<const Table*>(m_View.Get())->header.lastTime);
  }
  ReleaseMutex(m_TableMutex.Get());
  if (reset) WriteVerifyCacheCode();
  ReleaseMutex(m_WriterMutex.Get());
  return true;
}

void FileCache::CloseMapping() {
  m_View.Reset();
  m_Mapping.Reset();
  m_TableFile.Reset();
}

void FileCache::ResetTable(const SYSTEMTIME& lastTime) {
  auto* table = static_cast<Table*>(m_View.Get());
  std::memset(table, 0, kTableBytes);
  table->header.slotSize = kSlotSize;
  table->header.maxFileCount = kMaxFileCount;
  table->header.totalFileCount = 0;
  table->header.lastTime = lastTime;
}

void FileCache::LockTable() {
  const bool abandoned = WaitForSingleObject(m_TableMutex.Get(), INFINITE) == WAIT_ABANDONED;
  const SYSTEMTIME lastTime = static_cast<const Table*>(m_View.Get())->header.lastTime;  // stamps go on rising
  if (abandoned) {
    DEBLOG(u"FileCache - table mutex abandoned, table reset !");
    ResetTable(lastTime);
  } else if (!m_Manager->CheckTable()) {
    DEBLOG(u"FileCache - table damaged, table reset !");
    ResetTable(lastTime);
  }
}

bool FileCache::Push(LPCWSTR path, const FILETIME& lastWriteTime, const BYTE* data, DWORD n) {
  if (!m_Initialised || !m_Manager || !data || n > m_SlotSize) return false;
  const FileCacheKey key = MakeCacheKey(path, lastWriteTime);

  WaitForSingleObject(m_WriterMutex.Get(), INFINITE);  // an owner that died left no table change behind
  LockTable();
  DWORD slot = FileCacheManager::kNoSlot;
  if (m_Manager->Modify(key.text)) {
    m_Manager->GetCacheSizeAndIndex(key.text, &slot);
    if (slot == FileCacheManager::kNoSlot || !m_Manager->SetRecordedSize(slot, n)) {
      DEBLOG(u"FileCache@ - Push() : GetCacheSizeAndIndex failed!\n");
      ReleaseMutex(m_TableMutex.Get());
      ReleaseMutex(m_WriterMutex.Get());
      return false;
    }
  } else if (!m_Manager->Add(key.text, n, &slot)) {
    DEBLOG(u"FileCache@ - Push() : Add to table failed !! Error code : %d\n", GetLastError());
    ReleaseMutex(m_TableMutex.Get());
    ReleaseMutex(m_WriterMutex.Get());
    return false;
  } else if (auto hook = g_afterAddHook.load()) {
    hook();
  }
  DWORD version = 0;
  if (!m_Manager->WriteVersion(key.text, 0, &version)) DEBLOG(u"FileCache - Push() : Cant write version0 !\n");
  ReleaseMutex(m_TableMutex.Get());

  DEBLOG(u"FileCache::Push() ---> Write Cache - %s, Index : %d", path, slot);
  if (!WriteOneFile(slot, kSlotSize, data, n)) {
    // The slot's versions now differ: reads of the key fail until it is stored again.
    DEBLOG(u"FileCache@ - Push() : WriteOneFile() %s write failed!\n", key.text);
    ReleaseMutex(m_WriterMutex.Get());
    return false;
  }
  LockTable();
  if (!m_Manager->WriteVersion(key.text, 1, &version)) DEBLOG(u"FileCache - Push() : Cant write version1 !\n");
  ReleaseMutex(m_TableMutex.Get());
  ReleaseMutex(m_WriterMutex.Get());
  return true;
}

bool FileCache::GetCacheDirect(LPCWSTR path, const FILETIME& lastWriteTime, BYTE** block, DWORD* size) {
  if (!m_Initialised || !m_Manager || !block || !size || (*block == nullptr) != (*size == 0)) return false;
  const FileCacheKey key = MakeCacheKey(path, lastWriteTime);

  LockTable();
  DWORD version = 0, slot = FileCacheManager::kNoSlot, recorded = 0;
  bool found = false;
  if (!m_Manager->CheckVersion(key.text, 0)) {
    DEBLOG(u"FileCache - GetCacheDirect : %s CheckVersion() NG !", path);
  } else if (!m_Manager->GetVersion(key.text, &version)) {
    DEBLOG(u"FileCache - GetCacheDirect : Can't Get Version0 !");
  } else if (!m_Manager->Modify(key.text)) {
    DEBLOG(u"FileCache - GetCacheDirect : Find %s not found in Table !", path);
  } else if ((recorded = m_Manager->GetCacheSizeAndIndex(key.text, &slot)) == 0) {
    DEBLOG(u"FileCache - GetCacheSizeAndIndex : %s NG", path);
  } else if (recorded > m_SlotSize) {
    DEBLOG(u"FileCache - GetCacheDirect : %s recorded size %u larger than a slot !", path, recorded);
  } else {
    found = true;
  }
  ReleaseMutex(m_TableMutex.Get());
  if (!found) return false;

  // A failed read hands out no block: its zeros are no entry.
  CountedBlock made;
  if (*block) {
    if (*size != recorded) {
      DEBLOG(u"FileCache - GetCacheDirect : Buffer size and Cache Size different !");
      return false;
    }
  } else {
    made = CountedBlock::Allocate(recorded);
    if (!made) return false;
    std::memset(made.Get(), 0, recorded);
  }
  if (!LoadOneFile(slot, kSlotSize, made ? made.Get() : *block, recorded)) {
    DEBLOG(u"FileCache@ - LoadOneFile() : Read Cache Failed\n");
    return false;
  }

  // Unchanged versions, and the key still in the same slot with the same size: no
  // write overlapped the read.
  LockTable();
  DWORD slotAfter = FileCacheManager::kNoSlot;
  const bool unchanged = m_Manager->CheckVersion(key.text, version) &&
                         m_Manager->GetCacheSizeAndIndex(key.text, &slotAfter) == recorded && slotAfter == slot;
  ReleaseMutex(m_TableMutex.Get());
  if (!unchanged) {
    DEBLOG(u"FileCache - GetCacheDirect : check version and find cache maybe change !");
    return false;
  }
  made.HandOut(block, size);
  return true;
}

bool FileCache::CheckCacheFile() {
  DWORD code = 0, read = 0;
  OVERLAPPED at = At(0);
  // A new, empty file ends before the code: a mismatch like a short one, no read error.
  if (!ReadFile(m_DataFile.Get(), &code, sizeof code, &read, &at) && GetLastError() != ERROR_HANDLE_EOF) {
    DEBLOG(u"[Filecache.CheckCacheFile()] : Load m_VerifyCacheCode Fail. Error : %d !!\n", GetLastError());
    return false;
  }
  if (read != sizeof code || code != m_VerifyCacheCode) {
    DEBLOG(u"[Filecache.CheckCacheFile()] Verify CacheCode %d != %d Fial.\n", m_VerifyCacheCode, code);
    return false;
  }
  return true;
}

bool FileCache::WriteVerifyCacheCode() {
  DWORD written = 0;
  OVERLAPPED at = At(0);
  if (!WriteFile(m_DataFile.Get(), &m_VerifyCacheCode, sizeof m_VerifyCacheCode, &written, &at)) {
    DEBLOG(u"[Error] WriteVerifyCacheCode Fail. Error : %d !!", GetLastError());
    return false;
  }
  if (written != sizeof m_VerifyCacheCode) {
    DEBLOG(u"[Error] WriteOneFile, Error code : %d , Size:%d/%d\n", GetLastError(), written,
           static_cast<int>(sizeof m_VerifyCacheCode));
    return false;
  }
  return true;
}

bool FileCache::LoadOneFile(DWORD slot, DWORD slotSize, BYTE* block, DWORD n) {
  DWORD read = 0;
  OVERLAPPED at = At(SlotOffset(slot, slotSize));
  if (!ReadFile(m_DataFile.Get(), block, n, &read, &at)) {
    DEBLOG(u"[Error] LoadOneFile, error code : %d\n", GetLastError());
    return false;
  }
  if (read != n) {
    DEBLOG(u"[Error] LoadOneFile, Error code : %d , Size:%d/%d\n", GetLastError(), n, read);
    return false;
  }
  return true;
}

bool FileCache::WriteOneFile(DWORD slot, DWORD slotSize, const BYTE* data, DWORD n) {
  DWORD written = 0;
  OVERLAPPED at = At(SlotOffset(slot, slotSize));
  if (!WriteFile(m_DataFile.Get(), data, n, &written, &at)) {
    DEBLOG(u"[Error] WriteOneFile index %d. size : (%d/%d) Fail. Error : %d !!", slot, n, written, GetLastError());
    return false;
  }
  if (written != n) {
    DEBLOG(u"[Error] WriteOneFile, Error code : %d , Size:%d/%d\n", GetLastError(), written, n);
    return false;
  }
  return true;
}

void file_cache_testing::SetAfterAddHook(void (*hook)()) { g_afterAddHook.store(hook); }

FileCacheKey FileCache::MakeCacheKey(LPCWSTR path, const FILETIME& lastWriteTime) {
  DWORD hash = 0, sum = 0, backslashes = 0, units = 0;
  for (LPCWSTR unit = path; *unit != 0; ++unit) {
    hash = hash * 31 + *unit;
    sum += *unit;
    if (*unit == u'\\') ++backslashes;
    ++units;
  }
  const DWORD shape = (sum & 0xFFFF) | ((backslashes | (units << 8)) << 16);
  FileCacheKey key;
  FormatWide(key.text, sizeof key.text / sizeof key.text[0], u"%08X%08X%08X%08X", lastWriteTime.dwHighDateTime,
             lastWriteTime.dwLowDateTime, hash, shape);
  return key;
}
