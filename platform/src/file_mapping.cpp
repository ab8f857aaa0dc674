// File mappings over MAP_SHARED mmap of the file's descriptor: every process that
// maps the same file shares the same pages.
#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "file_object.h"
#include "kernel_object.h"
#include "platform/root.h"
#include "platform/wide.h"

namespace platform {
namespace {

class MappingObject;

struct View {
  // The length asked for, not rounded up to whole pages; munmap does that rounding itself.
  std::size_t length;
  std::shared_ptr<MappingObject> mapping;  // a view keeps its mapping alive
};

// Holds names weakly and views strongly: a named mapping lives as long as some handle or view
// refers to it, and the table alone does not keep it.
struct MappingTable {
  std::mutex lock;
  // Named mappings of this process, by root and name.
  std::unordered_map<std::string, std::weak_ptr<MappingObject>> named;
  // Mapped views by base address.
  std::map<std::uintptr_t, View> views;

  static MappingTable& Get() {
    static MappingTable* table = new MappingTable;  // outlives every static destructor
    return *table;
  }
};

// Owns its descriptor and closes it when the last handle and the last view are gone.
class MappingObject : public KernelObject {
 public:
  MappingObject(int descriptor, std::uint64_t size, bool writable, std::string key)
      : m_descriptor(descriptor), m_size(size), m_writable(writable), m_key(std::move(key)) {}

  ~MappingObject() override {
    if (!m_key.empty()) {
      MappingTable& table = MappingTable::Get();
      // The destructor of a named mapping takes the table lock, so its last reference must be
      // released by a thread that does not hold that lock.
      std::lock_guard<std::mutex> guard(table.lock);
      auto found = table.named.find(m_key);
      // Between the last release and this point another thread may have created a new mapping
      // under the same name. Its entry is not expired and has to stay, so the name alone does not
      // decide the removal.
      if (found != table.named.end() && found->second.expired()) table.named.erase(found);
    }
    close(m_descriptor);
  }

  int Descriptor() const { return m_descriptor; }
  std::uint64_t Size() const { return m_size; }
  bool Writable() const { return m_writable; }

 private:
  int m_descriptor;  // a duplicate of the file's, so the mapping outlives the file handle
  std::uint64_t m_size;
  bool m_writable;
  std::string m_key;  // empty for an unnamed mapping
};

std::uint64_t Combined(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileMappingW(HANDLE file, LPVOID securityAttributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
  using namespace platform;
  if (securityAttributes) return Fail(ERROR_NOT_SUPPORTED);
  // The low byte carries the page protection; higher bits, where Win32 puts the section
  // attributes, are ignored.
  const DWORD pageProtection = protect & 0xFF;
  if (pageProtection != PAGE_READONLY && pageProtection != PAGE_READWRITE) return Fail(ERROR_INVALID_PARAMETER);
  const bool writable = pageProtection == PAGE_READWRITE;

  MappingTable& table = MappingTable::Get();
  // Held to the end, so that two threads creating the same name cannot both miss the lookup and
  // make two mappings.
  std::lock_guard<std::mutex> guard(table.lock);
  std::string key;
  if (name) {
    // The zero byte cannot occur in a path or in the name, so it separates the two without
    // ambiguity: equal names under different roots give different keys.
    key = RootDirectory() + '\0' + Utf16ToUtf8(std::u16string_view(name, wcslen(name)));
    auto found = table.named.find(key);
    if (found != table.named.end()) {
      // A name in use wins over the other arguments: file and size are not looked at, and the
      // existing mapping keeps its own. An expired entry falls through and is overwritten below.
      if (std::shared_ptr<MappingObject> existing = found->second.lock()) {
        HANDLE handle = RegisterHandle(existing);
        // Set after RegisterHandle so that nothing replaces it; the caller learns from it that the
        // handle is to an older mapping.
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
      }
    }
  }

  if (file == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);  // no page-file mappings
  const int fileDescriptor = FileDescriptorOf(file);
  if (fileDescriptor < 0) return Fail(ERROR_INVALID_HANDLE);
  struct stat status {};
  if (fstat(fileDescriptor, &status) != 0) return Fail(Win32ErrorFromErrno(errno));
  const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
  std::uint64_t size = Combined(maximumSizeHigh, maximumSizeLow);
  // A maximum of 0 means the file's present size, which an empty file cannot supply.
  if (size == 0) {
    if (fileSize == 0) return Fail(ERROR_FILE_INVALID);
    size = fileSize;
  }
  // Pages wholly beyond the end of a file fault when touched, so the file is first grown to the
  // mapping's size. With PAGE_READWRITE, a 100-byte file and a maximum of 4096 give a file of 4096
  // bytes; a read-only mapping may not grow it.
  if (size > fileSize) {
    if (!writable) return Fail(ERROR_ACCESS_DENIED);
    if (ftruncate(fileDescriptor, static_cast<off_t>(size)) != 0) return Fail(Win32ErrorFromErrno(errno));
  }
  const int descriptor = fcntl(fileDescriptor, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return Fail(Win32ErrorFromErrno(errno));

  auto mapping = std::make_shared<MappingObject>(descriptor, size, writable, key);
  if (!key.empty()) table.named[key] = mapping;
  HANDLE handle = RegisterHandle(mapping);
  // Clears any earlier error, so a caller testing for ERROR_ALREADY_EXISTS can tell a new mapping.
  SetLastError(ERROR_SUCCESS);
  return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
  using namespace platform;
  auto object = LookupHandleAs<MappingObject>(mapping);
  if (!object) return nullptr;
  const std::uint64_t offset = Combined(offsetHigh, offsetLow);
  // mmap accepts page-aligned offsets only. An offset below the size also keeps the subtractions
  // that follow from wrapping and the length from being 0.
  if (offset % PageSize() != 0 || offset >= object->Size()) return Fail(ERROR_INVALID_PARAMETER);
  // Zero bytes means the rest: a mapping of 10000 bytes viewed from offset 4096 gives 5904.
  const std::uint64_t length = bytes ? bytes : object->Size() - offset;
  if (length > object->Size() - offset) return Fail(ERROR_INVALID_PARAMETER);
  const bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !object->Writable()) return Fail(ERROR_ACCESS_DENIED);

  void* base = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED,
                    object->Descriptor(), static_cast<off_t>(offset));
  if (base == MAP_FAILED) return Fail(Win32ErrorFromErrno(errno));
  MappingTable& table = MappingTable::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  // Recorded by base address, which is how flushing and unmapping find the view again.
  table.views[reinterpret_cast<std::uintptr_t>(base)] = View{static_cast<std::size_t>(length), std::move(object)};
  return base;
}

// Accepts an address anywhere inside a view, not just its base; 0 bytes flushes up to the view's
// end.
BOOL FlushViewOfFile(LPCVOID base, std::size_t bytes) {
  using namespace platform;
  const auto address = reinterpret_cast<std::uintptr_t>(base);
  std::uintptr_t start, end;
  {
    MappingTable& table = MappingTable::Get();
    std::lock_guard<std::mutex> guard(table.lock);
    // The view that could hold the address is the one before the first base above it; the address
    // must also lie below that view's end.
    auto after = table.views.upper_bound(address);
    if (after == table.views.begin() || address >= std::prev(after)->first + std::prev(after)->second.length) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    auto view = std::prev(after);
    const std::uintptr_t viewEnd = view->first + view->second.length;
    // msync needs a page-aligned start. With 4096-byte pages and a view from 0x10000 to 0x13000,
    // flushing 0x20 bytes at 0x11010 covers 0x11000 to 0x11030. Comparing with the bytes left,
    // before adding, keeps a huge count from overflowing and cuts it at the view's end.
    start = address - address % PageSize();
    end = bytes && bytes < viewEnd - address ? address + bytes : viewEnd;
  }
  if (msync(reinterpret_cast<void*>(start), end - start, MS_SYNC) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  using namespace platform;
  View view;
  {
    MappingTable& table = MappingTable::Get();
    std::lock_guard<std::mutex> guard(table.lock);
    // Unlike a flush, this needs the exact base that MapViewOfFile returned.
    auto found = table.views.find(reinterpret_cast<std::uintptr_t>(base));
    if (found == table.views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    view = std::move(found->second);
    // The entry goes before the memory does: once munmap has run, another thread's mmap may get
    // the same address and record its own view there, which a later erase would remove.
    table.views.erase(found);
  }
  munmap(const_cast<void*>(base), view.length);
  return TRUE;  // the view's mapping reference goes here, outside the table lock
}
