/*
 * Pins down what the Win32 file calls return, which last error they leave and what then lies on
 * disk, for opening, reading, seeking, times, folders, sharing and locks. The fixture prepares a
 * cache folder under a temporary device root, and its helpers report an unexpected failure at
 * once, so tests of a failing read or write call the API directly. Tests usually act through
 * handles and then compare the result with the content seen by ReadDeviceFile. Where a second
 * process matters, the test forks and uses pipes to fix the order of steps, because sharing and
 * locks have to hold between processes too.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/wide.h"
#include "support/temp_root.h"

namespace {

constexpr LPCWSTR kPath = u"\\Application Data\\ZAV\\ZAV Album\\Cache\\PG_IC_C";
// Includes deletion, which decides whether DeleteFileW may succeed while the handle is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class FilesTest : public TempRootTest {
 protected:
  // The base class must set up the root first. Writing a file beside kPath makes the cache folder
  // exist while kPath itself stays absent, so tests can create it or find it missing.
  void SetUp() override {
    TempRootTest::SetUp();
    WriteDeviceFile(u"\\Application Data\\ZAV\\ZAV Album\\Cache\\.keep", "");
  }
  // Clears the faults even when a failed assertion ended the test before its own call to do so;
  // otherwise they could spoil writes in a later test.
  void TearDown() override {
    platform::testing::ClearWriteFaults();
    TempRootTest::TearDown();
  }

  static HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // Shrinks the buffer to the number of bytes delivered, so a short read shows up as a shorter
  // string and a read of nothing as an empty one. With `at` the read takes its offset from there
  // instead of the file pointer.
  static std::string Read(HANDLE file, DWORD count, OVERLAPPED* at = nullptr) {
    std::string bytes(count, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, bytes.data(), count, &got, at)) << GetLastError();
    bytes.resize(got);
    return bytes;
  }
  // Expects the whole of `bytes` to be written; a partial write counts as a failure.
  static void Write(HANDLE file, std::string_view bytes, OVERLAPPED* at = nullptr) {
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, at)) << GetLastError();
    EXPECT_EQ(put, bytes.size());
  }
  // Splits the offset into its 32-bit halves: 4294967312, which is 4 GiB + 16, becomes Offset 16
  // and OffsetHigh 1. The other fields stay zero, so there is no event to signal.
  static OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED overlapped = {};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
  }
  // Moves by zero from the current place, which returns the position without changing it. Without
  // a high word this serves only positions that fit in 32 bits.
  static DWORD Position(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }
};

// Runs each disposition once on a missing file and once on a file holding "old". The error column
// also matters for opens that succeed: CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS
// together with a valid handle.
TEST_F(FilesTest, EveryDisposition) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char* contentAfter;  // null: no file afterwards
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " on a file" : " on nothing"));
    // Removes what the previous row left; on the first row there is nothing to delete and the
    // result is ignored.
    DeleteFileW(kPath);
    if (c.exists) WriteDeviceFile(kPath, "old");
    // A value that no row expects, so a row with ERROR_SUCCESS passes only if the open itself
    // resets the last error.
    SetLastError(12345);
    HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, c.disposition);
    // Checked before CloseHandle and the helpers run, as they could change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    // Stops here on a mismatch, since reading a missing file would make no sense. An empty string
    // in the table means an empty file, unlike null.
    ASSERT_EQ(DeviceFileExists(kPath), c.contentAfter != nullptr);
    if (c.contentAfter) {
      EXPECT_EQ(ReadDeviceFile(kPath), c.contentAfter);
    }
  }
}

TEST_F(FilesTest, OpenFailures) {
  SetLastError(0);
  EXPECT_EQ(Open(u"\\No Such Folder\\file", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A missing parent folder fails even with a disposition that creates files: only the last part
  // of a path can be created.
  EXPECT_EQ(Open(u"\\No Such Folder\\file", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Zero is none of the five dispositions.
  EXPECT_EQ(Open(kPath, GENERIC_READ, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(kPath, GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // needs write access
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A folder cannot be opened as a file, and full sharing does not change that.
  EXPECT_EQ(Open(u"\\Application Data", GENERIC_READ, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(u"\\bad|name", GENERIC_READ, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  // A path that climbs above the root is refused as a bad name instead of being resolved.
  EXPECT_EQ(Open(u"\\..\\outside", GENERIC_READ, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(Open(nullptr, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(u"NONE7:", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // no such device
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, PathsResolveWithoutRegardToCase) {
  WriteDeviceFile(kPath, "cached");
  HANDLE file = Open(u"\\application data\\zav\\ZAV ALBUM\\CACHE\\pg_ic_c", GENERIC_READ, FILE_SHARE_READ,
                     OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read(file, 100), "cached");
  CloseHandle(file);
}

// Follows the pointer through plain calls: the write leaves it at 11, a seek to 6 and a read of 5
// bring it back to 11, and -5 from there gives 6. From the end, 11 - 3 gives 8, where "rld" is
// left to read.
TEST_F(FilesTest, ReadWriteAndTheFilePointer) {
  HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Write(file, "hello world");
  EXPECT_EQ(Position(file), 11u);
  EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_EQ(Read(file, 5), "world");
  EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 8u);
  EXPECT_EQ(Read(file, 100), "rld");  // a read stops at the end of the file
  EXPECT_EQ(Read(file, 100), "");     // at the end a plain read succeeds with nothing

  SetLastError(0);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(Position(file), 11u);  // unchanged
  // 7 is not a valid move method.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Starts non-zero to prove that GetFileSize overwrites it. The last error still holds the failed
  // seek's code at this point, so the check below proves that it is reset as well.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 11u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(file);
  EXPECT_EQ(ReadDeviceFile(kPath), "hello world");
}

TEST_F(FilesTest, PositionsPastFourGigabytes) {
  HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The high word goes in as part of the distance and comes back as part of the new position: 1 *
  // 2^32 + 16.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  ASSERT_TRUE(SetEndOfFile(file));  // a sparse file of 4 GiB + 16 bytes
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(file, &sizeHigh), 16u);
  EXPECT_EQ(sizeHigh, 1u);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);  // needs the high word
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The high word has to carry the sign: with 0 here the low word would count as +4294967264. The
  // size 4294967312 minus 32 is 4294967280, which is 0xFFFFFFF0 with a high word of 0.
  high = -1;
  EXPECT_EQ(SetFilePointer(file, -32, &high, FILE_END), 0xFFFFFFF0u);  // a 64-bit move of -32
  EXPECT_EQ(high, 0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // tells this result from a failure
  CloseHandle(file);
}

// An offset passed in OVERLAPPED must not move the handle's own pointer. It is set to 2, stays
// there during the read at 5, goes to 4 with the plain read of "23", and stays at 4 through both
// positioned writes.
TEST_F(FilesTest, PositionedIoLeavesTheFilePointer) {
  HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Write(file, "0123456789");
  SetFilePointer(file, 2, nullptr, FILE_BEGIN);
  OVERLAPPED at5 = At(5);
  EXPECT_EQ(Read(file, 3, &at5), "567");
  EXPECT_EQ(Read(file, 2), "23");
  OVERLAPPED at8 = At(8);
  Write(file, "XY", &at8);
  EXPECT_EQ(Position(file), 4u);
  OVERLAPPED at12 = At(12);
  Write(file, "Z", &at12);  // past the end: the gap reads as zeros
  EXPECT_EQ(Position(file), 4u);
  CloseHandle(file);
  // The length is given because the text contains zero bytes: ten bytes, a gap at 10 and 11, and
  // "Z" at 12 make 13.
  EXPECT_EQ(ReadDeviceFile(kPath), std::string("01234567XY\0\0Z", 13));
}

// Offset 3 equals the file size, so nothing is left to read. A positioned read then fails with
// ERROR_HANDLE_EOF, whereas a plain read at the end succeeds with zero bytes.
TEST_F(FilesTest, PositionedReadAtTheEndFails) {
  WriteDeviceFile(kPath, "abc");
  HANDLE file = Open(kPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[8];
  // Starts at 99 so that the zero below must come from the failed call.
  DWORD got = 99;
  OVERLAPPED at3 = At(3);
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &got, &at3));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_EQ(got, 0u);
  OVERLAPPED at1 = At(1);
  EXPECT_EQ(Read(file, 8, &at1), "bc");  // a short positioned read succeeds
  CloseHandle(file);
}

// Each thread writes and reads back its own 4096-byte slot through the shared handle. If
// positioned calls were done by moving the shared pointer, one thread could move it between the
// other's seek and transfer, and blocks would land in the wrong slot.
TEST_F(FilesTest, TwoThreadsOnOneHandleKeepTheirOwnPositions) {
  constexpr DWORD kSlot = 4096;
  HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::atomic<int> mismatches{0};
  auto worker = [&](int slot) {
    std::string block(kSlot, '\0');
    std::string back(kSlot, '\0');
    for (int round = 0; round < 300; ++round) {
      // The letter changes with each round and differs between the slots in the same round, 'a'
      // and 'h' in round 0, so stale data or the other thread's block is noticed.
      std::memset(block.data(), 'a' + (slot * 7 + round) % 26, kSlot);
      OVERLAPPED at = At(std::uint64_t{kSlot} * slot);
      DWORD done = 0;
      if (!WriteFile(file, block.data(), kSlot, &done, &at) || done != kSlot) ++mismatches;
      // Filled anew so that the read does not depend on what the write left in the structure.
      at = At(std::uint64_t{kSlot} * slot);
      if (!ReadFile(file, back.data(), kSlot, &done, &at) || done != kSlot || back != block) ++mismatches;
    }
  };
  std::thread first(worker, 0);
  std::thread second(worker, 1);
  first.join();
  second.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Only positioned calls were made, so the pointer is still where the open put it.
  EXPECT_EQ(Position(file), 0u);
  CloseHandle(file);
}

// Both handles share everything, so they can be open together and each refusal comes from the
// handle's own access rights.
TEST_F(FilesTest, AccessIsChecked) {
  WriteDeviceFile(kPath, "data");
  HANDLE reader = Open(kPath, GENERIC_READ, kShareAll, OPEN_EXISTING);
  HANDLE writer = Open(kPath, GENERIC_WRITE, kShareAll, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  char buffer[4];
  // Starts non-zero to show that a refused write still sets the count to zero.
  DWORD count = 9;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(ReadFile(writer, buffer, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Flushing needs write access, although it passes no data.
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FlushFileBuffers(writer));
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_TRUE(CloseHandle(writer));

  // No handle was opened since the close, so the old value cannot have been given to another file.
  EXPECT_FALSE(ReadFile(reader, buffer, 4, &count, nullptr));  // closed
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(reader));
}

// The file ends wherever the pointer stands: at 4 this cuts the ten bytes to "0123", and at 6 it
// adds two zero bytes. Write access is enough for it.
TEST_F(FilesTest, SetEndOfFileCutsAndExtendsAtThePointer) {
  WriteDeviceFile(kPath, "0123456789");
  HANDLE file = Open(kPath, GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFilePointer(file, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 4u);
  SetFilePointer(file, 6, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  EXPECT_EQ(ReadDeviceFile(kPath), std::string("0123\0\0", 6));
}

// File times count units of 100 ns from 1601, and 1970 is 11644473600 seconds later. In the first
// row 500 ns become 5 units. In the second, 1254918896 + 11644473600 = 12899392496 seconds,
// followed by 1234567 units for the 123456700 ns.
TEST_F(FilesTest, LastWriteTimeIsTheModificationTime) {
  WriteDeviceFile(kPath, "x");
  struct Case {
    timespec modified;
    ULONGLONG fileTime;
  };
  const Case cases[] = {
      {{0, 500}, 116444736000000005ull},                      // the Unix epoch in 1601 units
      {{1254918896, 123456700}, 128993924961234567ull},
  };
  for (const Case& c : cases) {
    // utimensat takes the access time first and then the modification time; both get the same
    // value, so one expected number serves both checks.
    const timespec times[2] = {c.modified, c.modified};
    ASSERT_EQ(utimensat(AT_FDCWD, DiskPathOf(kPath).c_str(), times, 0), 0);
    HANDLE file = Open(kPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written = {}, accessed = {};
    ASSERT_TRUE(GetFileTime(file, nullptr, &accessed, &written));
    EXPECT_EQ((ULONGLONG{written.dwHighDateTime} << 32) | written.dwLowDateTime, c.fileTime);
    EXPECT_EQ((ULONGLONG{accessed.dwHighDateTime} << 32) | accessed.dwLowDateTime, c.fileTime);
    CloseHandle(file);
  }
}

// Checks the time twice, through GetFileTime and through stat on the disk file, so that two
// matching errors in setting and getting cannot cancel out.
TEST_F(FilesTest, SetFileTimeSetsTheModificationTime) {
  HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME time = {0x12345678, 0x01CA0000};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  FILETIME back = {};
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &back));
  EXPECT_EQ(back.dwLowDateTime, time.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, time.dwHighDateTime);
  CloseHandle(file);
  struct stat info;
  ASSERT_EQ(stat(DiskPathOf(kPath).c_str(), &info), 0);
  // The two halves make 128915539638900344 units: 12891553963 whole seconds, which is 1247080363
  // in Unix time, and 8900344 units left over, or 890034400 ns.
  const ULONGLONG units = (ULONGLONG{0x01CA0000} << 32) | 0x12345678;
  EXPECT_EQ(info.st_mtim.tv_sec, static_cast<time_t>(units / 10000000 - 11644473600ll));
  EXPECT_EQ(info.st_mtim.tv_nsec, static_cast<long>(units % 10000000) * 100);

  // Reading rights are not enough to change a time.
  HANDLE reader = Open(kPath, GENERIC_READ, kShareAll, OPEN_EXISTING);
  EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &time));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
}

TEST_F(FilesTest, Attributes) {
  WriteDeviceFile(kPath, "x");
  EXPECT_EQ(GetFileAttributesW(kPath), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(u"\\APPLICATION DATA\\zav"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
  // When only the last part is missing the error is ERROR_FILE_NOT_FOUND; when its folder is
  // missing too, it is ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(u"\\Application Data\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"\\nowhere\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A device name has no attributes and counts as a bad name here, while opening an unknown device
  // reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(u"LED1:"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FilesTest, Folders) {
  EXPECT_TRUE(CreateDirectoryW(u"\\DebLogger", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"\\deblogger"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryW(u"\\DEBLOGGER", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));  // one level at a time
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // A file inside blocks the removal of its folder, so it has to be deleted first.
  WriteDeviceFile(u"\\DebLogger\\viewer.log", "x");
  EXPECT_FALSE(RemoveDirectoryW(u"\\DebLogger"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(u"\\DebLogger\\viewer.log"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFileW(u"\\DebLogger\\viewer.log"));
  EXPECT_TRUE(RemoveDirectoryW(u"\\deblogger"));
  EXPECT_FALSE(RemoveDirectoryW(u"\\DebLogger"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, DeleteFile) {
  EXPECT_FALSE(DeleteFileW(kPath));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"\\nowhere\\file"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"\\Application Data"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  WriteDeviceFile(kPath, "data");
  // Held for reading without FILE_SHARE_DELETE, which is what makes the delete fail until the
  // handle is closed.
  HANDLE held = Open(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(kPath));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(DeviceFileExists(kPath));
  CloseHandle(held);
  EXPECT_TRUE(DeleteFileW(u"\\application data\\zav\\zav album\\cache\\PG_IC_C"));
  EXPECT_FALSE(DeviceFileExists(kPath));
}

// The name disappears at once, even though a handle is still open.
TEST_F(FilesTest, DeleteSharingLetsTheFileGoWhileOpen) {
  WriteDeviceFile(kPath, "data");
  HANDLE shared = Open(kPath, GENERIC_READ, kShareAll, OPEN_EXISTING);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeleteFileW(kPath));
  EXPECT_EQ(GetFileAttributesW(kPath), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Read(shared, 10), "data");  // the open handle keeps the data
  CloseHandle(shared);
}

// Runs `body` in a child process that holds a handle on kPath between two
// messages over pipes: the parent's Proceed() lets it close the handle.
class ChildHolder {
 public:
  // Returns only after the child has reported on its open, so the caller can rely on the file
  // being held from then on. The child opens with OPEN_EXISTING, so kPath must exist before this
  // runs.
  ChildHolder(DWORD access, DWORD share) {
    // The pipes must exist before the fork for both processes to have their ends.
    if (pipe(ready_) != 0 || pipe(release_) != 0) ADD_FAILURE() << "pipe";
    child_ = fork();
    if (child_ == 0) {
      HANDLE file = CreateFileW(kPath, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      const char opened = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
      if (write(ready_[1], &opened, 1) != 1) _exit(2);
      char go;
      // Blocks the child with its handle open until Release sends a byte.
      if (read(release_[0], &go, 1) != 1) _exit(3);
      CloseHandle(file);
      // Ends the child here; otherwise it would go on running the parent's test.
      _exit(0);
    }
    char opened = 'n';
    EXPECT_EQ(read(ready_[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'y') << "the child could not open the file";
  }
  // Lets the child close its handle and waits until it has ended.
  void Release() {
    // Does nothing when there is no child or it has already been released, so the destructor can
    // call this after a test has done so.
    if (child_ <= 0) return;
    const char go = 'g';
    EXPECT_EQ(write(release_[1], &go, 1), 1);
    int status = 0;
    // The child closes its handle before it exits, so once this returns the file is no longer
    // held.
    waitpid(child_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    child_ = -1;
  }
  ~ChildHolder() {
    // Must come before the pipes are closed, as the child is waiting for a byte from one of them.
    Release();
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
};

TEST_F(FilesTest, DeleteIsRefusedWhileAnotherProcessHoldsTheFile) {
  WriteDeviceFile(kPath, "data");
  ChildHolder child(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(DeleteFileW(kPath));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(DeviceFileExists(kPath));
  child.Release();
  EXPECT_TRUE(DeleteFileW(kPath));
  EXPECT_FALSE(DeviceFileExists(kPath));
}

TEST_F(FilesTest, DeleteIsAllowedWhileAnotherProcessSharesDeletion) {
  WriteDeviceFile(kPath, "data");
  // The child shares deletion, so its open handle is no obstacle; the destructor ends it after the
  // check.
  ChildHolder child(GENERIC_READ, kShareAll);
  EXPECT_TRUE(DeleteFileW(kPath));
}

// Sharing is checked in both directions: the first handle must share what the second wants to do,
// and the second must share what the first already does. For example, a writer sharing reads
// admits a reader only if that reader shares writing. Sharing nothing keeps out others even when
// the handle itself has no access.
TEST_F(FilesTest, ShareModesBetweenHandles) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const Case cases[] = {
      {R, SR, R, SR, true},
      {R, SR | SW, R | W, SR | SW, true},
      {R, SR, W, SR | SW, false},       // the first refuses writers
      {R, 0, R, SR | SW, false},        // the first refuses readers
      {R | W, SR | SW, R, SR, false},   // the second refuses the first's writing
      {W, SR, R, SR | SW, true},
      {W, SR, R, SR, false},            // the second does not share writing with a writer
      {W, SR, R, SR | FILE_SHARE_DELETE, false},
      {W, 0, R, SR | SW, false},        // a write-only handle refuses readers too
      {W, SW, W, SW, true},
      {0, 0, R, SR | SW, false},        // a handle without access still refuses sharing
      {R, SR | SW, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                    << c.secondAccess << "/" << c.secondShare);
    WriteDeviceFile(kPath, "data");
    HANDLE first = Open(kPath, c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(0);
    HANDLE second = Open(kPath, c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(first);
    // Repeats the second open alone. It succeeds in every row, so the refusal came from the first
    // handle and left no claim behind.
    HANDLE again = Open(kPath, c.secondAccess, c.secondShare, OPEN_EXISTING);  // free once closed
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  }
}

// The share check has to come before the truncation: CREATE_ALWAYS would otherwise empty the file
// and only then report the refusal.
TEST_F(FilesTest, ARefusedOpenDoesNotTruncate) {
  WriteDeviceFile(kPath, "keep me");
  HANDLE reader = Open(kPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(kPath, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadDeviceFile(kPath), "keep me");
  CloseHandle(reader);
}

TEST_F(FilesTest, ShareModesHoldAcrossProcesses) {
  WriteDeviceFile(kPath, "data");
  // The child writes and shares both ways. A reader here must therefore share writing; one that
  // shares only reading is refused until the child lets go.
  ChildHolder child(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE reader = Open(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  EXPECT_EQ(Open(kPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  child.Release();
  reader = Open(kPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
}

// A race test: one thread keeps deleting the path while this one opens it without sharing
// deletion. If the delete checked for holders and removed the file in separate steps, an open
// could slip in between and its file would vanish.
TEST_F(FilesTest, AHeldFileIsNeverDeletedUnderItsHandle) {
  std::atomic<bool> stop{false};
  std::atomic<int> lost{0};
  std::thread deleter([&] {
    while (!stop.load()) DeleteFileW(kPath);
  });
  for (int round = 0; round < 2000; ++round) {
    HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    // An open that loses the race is no error here; only a handle actually obtained is checked.
    if (file == INVALID_HANDLE_VALUE) continue;
    if (GetFileAttributesW(kPath) == INVALID_FILE_ATTRIBUTES) ++lost;  // our handle's file went away
    CloseHandle(file);
  }
  // Must be set before the join, as the deleter loops until it sees it.
  stop = true;
  deleter.join();
  EXPECT_EQ(lost.load(), 0);
}

TEST_F(FilesTest, InjectedShortWrites) {
  HANDLE file = Open(kPath, GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Named in another case than the open used, so the fault has to match paths without regard to
  // case. The 3 is the number of bytes that still get through.
  platform::testing::FailWritesTo(u"\\APPLICATION DATA\\ZAV\\ZAV ALBUM\\CACHE\\pg_ic_c", 3);
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(file, "0123456789", 10, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(written, 3u);
  platform::testing::ClearWriteFaults();
  // The failed write left the pointer after its three bytes, so this continues at 3 and gives
  // "012abc".
  Write(file, "abc");
  CloseHandle(file);
  EXPECT_EQ(ReadDeviceFile(kPath), "012abc");
}

}  // namespace

// Locks are owned by a handle and not by the process, so two handles in this one process can
// conflict.
TEST_F(FilesTest, ByteRangeLocksBelongToTheirHandle) {
  WriteDeviceFile(kPath, "");
  HANDLE first = Open(kPath, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING);
  HANDLE second = Open(kPath, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  // The file is empty, so the locked byte lies past its end; a range need not contain data.
  OVERLAPPED at = At(0);
  // Makes a refused lock fail at once. Without it the call would wait, and this single thread
  // could never release the other lock.
  constexpr DWORD kNow = LOCKFILE_FAIL_IMMEDIATELY;
  // Shared locks go together; an exclusive one waits for none of them.
  ASSERT_TRUE(LockFileEx(first, kNow, 0, 1, 0, &at));
  ASSERT_TRUE(LockFileEx(second, kNow, 0, 1, 0, &at));
  EXPECT_FALSE(LockFileEx(first, kNow | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  ASSERT_TRUE(UnlockFileEx(second, 0, 1, 0, &at));
  // The first handle still holds its shared lock on this byte, which does not block its own
  // exclusive one.
  EXPECT_TRUE(LockFileEx(first, kNow | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));  // now alone
  EXPECT_FALSE(LockFileEx(second, kNow, 0, 1, 0, &at));
  OVERLAPPED beyond = At(1);
  EXPECT_TRUE(LockFileEx(second, kNow | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &beyond));  // another range
  // Closing the handle drops its locks.
  ASSERT_TRUE(CloseHandle(first));
  // The first handle was closed without unlocking, so this succeeds only if the close released its
  // exclusive lock.
  EXPECT_TRUE(LockFileEx(second, kNow | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  EXPECT_FALSE(LockFileEx(second, kNow, 0, 0, 0, &at));  // an empty range
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(CloseHandle(second));
}

// The child takes a shared lock and is killed while holding it, so nothing in the child can unlock
// or close the file.
TEST_F(FilesTest, ByteRangeLockOfAProcessThatEndsGoesWithIt) {
  WriteDeviceFile(kPath, "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    HANDLE file = CreateFileW(kPath, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED at = {};
    const char locked = LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) ? 'y' : 'n';
    // Sent after the lock attempt, so the parent does not test the range too early.
    if (write(ready[1], &locked, 1) != 1) _exit(2);
    for (;;) pause();
  }
  char locked = 'n';
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  EXPECT_EQ(locked, 'y');
  HANDLE file = Open(kPath, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING);
  OVERLAPPED at = At(0);
  EXPECT_FALSE(LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  EXPECT_TRUE(LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));  // shared beside it
  // Drops this handle's own shared lock, leaving the child's as the only one on the range.
  UnlockFileEx(file, 0, 1, 0, &at);
  kill(child, SIGKILL);
  // Waits until the child is really gone; kill only sends the signal, and its lock could still be
  // in place just afterwards.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  CloseHandle(file);
  close(ready[0]);
  close(ready[1]);
}
