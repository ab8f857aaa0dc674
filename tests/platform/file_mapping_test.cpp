// File mappings: the file grows to the mapping, views share pages with the file and
// with other processes, and a view keeps the file open.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/file_mapping.h"
#include "platform/files.h"
#include "support/temp_root.h"

namespace {

constexpr char16_t kPath[] = u"\\Mapped.bin";
// 12388 bytes: three full pages of 4096 and 100 bytes of a fourth, so the mapping ends inside a
// page and its size is not a multiple of the page size.
constexpr DWORD kSize = 3 * 4096 + 100;

// Creates the file when it is missing and keeps its content when it exists. Sharing covers reading
// and writing, which lets a second such handle open beside the first, but not deletion, which the
// refused delete further down relies on.
HANDLE OpenReadWrite(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class FileMappingTest : public TempRootTest {};

TEST_F(FileMappingTest, ViewSeesTheFileAndWritesReachIt) {
  WriteDeviceFile(kPath, "header");
  HANDLE file = OpenReadWrite(kPath);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kSize, kPath);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), kSize);  // extended to the mapping

  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 6), "header");
  // Offset 12387 lies far beyond the six bytes of the header, so this reads the part added by the
  // growth, which must be zero.
  EXPECT_EQ(view[kSize - 1], 0);
  std::memcpy(view + kSize - 4, "tail", 4);
  EXPECT_TRUE(FlushViewOfFile(view + kSize - 4, 4));
  // A length of zero flushes from the given address to the end of the view.
  EXPECT_TRUE(FlushViewOfFile(view, 0));

  // Read while the view is still mapped: the flushed bytes must reach the file without waiting for
  // the unmap.
  std::string onDisk = ReadDeviceFile(kPath);
  ASSERT_EQ(onDisk.size(), kSize);
  EXPECT_EQ(onDisk.substr(kSize - 4), "tail");

  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileMappingTest, SameNameInOneProcessIsOneMapping) {
  HANDLE file = OpenReadWrite(kPath);
  HANDLE first = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kSize, kPath);
  ASSERT_NE(first, nullptr);
  // Both calls return a handle, so only the last error tells a new mapping from an existing one.
  // It has to be read before another call can change it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kSize, kPath);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  auto* a = static_cast<char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* b = static_cast<char*>(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a[5000] = 'x';
  EXPECT_EQ(b[5000], 'x');
  UnmapViewOfFile(a);
  UnmapViewOfFile(b);
  CloseHandle(first);
  CloseHandle(second);
  CloseHandle(file);
}

TEST_F(FileMappingTest, ProcessesMappingOneFileShareItsPages) {
  HANDLE file = OpenReadWrite(kPath);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kSize, kPath);
  // Volatile makes the compiler load the bytes again at each check, since another process changes
  // them.
  auto* view = static_cast<volatile char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);

  // The pipes order the memory accesses: each side stores its byte in the view before it sends a
  // message, and the other side looks only after receiving it.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  if (child == 0) {
    // The child maps the file through handles of its own.
    HANDLE ownFile = OpenReadWrite(kPath);
    // The mapping name differs from the parent's, so the shared pages can only come from the file
    // being the same.
    HANDLE ownMapping = CreateFileMappingW(ownFile, nullptr, PAGE_READWRITE, 0, kSize, u"\\Other name");
    auto* own = static_cast<volatile char*>(MapViewOfFile(ownMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // Each exit code marks the step that failed. _exit ends the child without running the test
    // framework's cleanup a second time.
    if (!own) _exit(1);
    char byte;
    if (read(toChild[0], &byte, 1) != 1 || own[8000] != 'p') _exit(2);
    own[9000] = 'c';
    if (write(toParent[1], "x", 1) != 1) _exit(3);
    _exit(0);
  }
  // Offset 8000 is in the second page and 9000 in the third, so each direction is tested on its
  // own page.
  view[8000] = 'p';
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  char byte;
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  EXPECT_EQ(view[9000], 'c');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  UnmapViewOfFile(const_cast<char*>(view));
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST_F(FileMappingTest, ViewKeepsTheFileOpenAfterItsHandlesClose) {
  HANDLE file = OpenReadWrite(kPath);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kSize, kPath);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  CloseHandle(mapping);
  CloseHandle(file);

  view[10] = 'v';
  // Both handles are closed by now, so the refusal can only come from the view. After the unmap
  // the same call succeeds.
  EXPECT_FALSE(DeleteFileW(kPath));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(FlushViewOfFile(view, 0));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_EQ(ReadDeviceFile(kPath)[10], 'v');
  EXPECT_TRUE(DeleteFileW(kPath));
}

TEST_F(FileMappingTest, RejectedRequests) {
  HANDLE file = OpenReadWrite(kPath);  // new and empty
  // A size of zero means the current file size, which is zero here and leaves nothing to map.
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize, nullptr), nullptr);

  HANDLE readOnly = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  EXPECT_EQ(readOnly, nullptr);  // cannot grow an empty file
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kSize, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 100, 0), nullptr);    // unaligned offset
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kSize + 1), nullptr);  // past the end
  // The address of a local variable belongs to no view, so both calls must refuse it.
  int local = 0;
  EXPECT_FALSE(FlushViewOfFile(&local, 4));
  EXPECT_FALSE(UnmapViewOfFile(&local));
  CloseHandle(mapping);
  CloseHandle(file);
}

}  // namespace
