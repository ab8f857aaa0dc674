#include "shared_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/root.h"
#include "platform/wide.h"

namespace platform {
namespace {

// The block starts with this header; the payload follows at kHeaderSize.
struct BlockHeader {
  std::atomic<std::uint64_t> ready;  // kReadyMagic once the creator has initialised the payload
};
constexpr std::uint64_t kReadyMagic = 0x4C45524F54534956ull;  // "VISTOREL"
constexpr std::size_t kHeaderSize = 64;

// Every block's object name starts with this prefix.
constexpr char kNamePrefix[] = "vistorel.";
// Serialises creating, opening and closing blocks across every process of the machine.
constexpr char kCreationLockName[] = "/vistorel.objects.lock";
// Where the system keeps POSIX shared memory objects.
constexpr char kSharedMemoryFolder[] = "/dev/shm";

class CreationLock {
 public:
  CreationLock() : m_descriptor(shm_open(kCreationLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (m_descriptor < 0) return;
    while (flock(m_descriptor, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_descriptor);
        m_descriptor = -1;
        return;
      }
    }
  }
  ~CreationLock() {
    if (m_descriptor >= 0) close(m_descriptor);  // closing the only descriptor drops the lock
  }
  CreationLock(const CreationLock&) = delete;
  CreationLock& operator=(const CreationLock&) = delete;

  bool Held() const { return m_descriptor >= 0; }

 private:
  int m_descriptor;
};

void FailWithErrno() { SetLastError(Win32ErrorFromErrno(errno)); }

int LockShared(int descriptor) {
  int result;
  do {
    result = flock(descriptor, LOCK_SH);
  } while (result != 0 && errno == EINTR);
  return result;
}

std::size_t PageRounded(std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

// Whether `name` still names the object open on `descriptor`.
bool NameRefersTo(const std::string& name, int descriptor) {
  int current = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (current < 0) return false;
  struct stat mine {}, named {};
  bool same = fstat(descriptor, &mine) == 0 && fstat(current, &named) == 0 &&
              mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
  close(current);
  return same;
}

// Removes the blocks that no process holds open any more: those whose last user
// ended without closing them. As on the device, such an object is gone, and the
// next creation of its name makes a new one. Runs under the creation lock, so no
// opener is between creating a block and taking its shared flock.
void RemoveStaleBlocks() {
  DIR* folder = opendir(kSharedMemoryFolder);
  if (!folder) return;
  const std::string lockName = kCreationLockName + 1;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.rfind(kNamePrefix, 0) != 0 || name == lockName) continue;
    const std::string objectName = "/" + name;
    int descriptor = shm_open(objectName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (descriptor < 0) continue;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) shm_unlink(objectName.c_str());
    close(descriptor);
  }
  closedir(folder);
}

}  // namespace

// The blocks this process has open, by object name, and the fork handlers that give a
// forked child descriptors (and so flocks) of its own.
struct SharedMemoryRegistry {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<SharedMemory>> open;
  // Between fork's prepare and its parent or child handler: each open block and a
  // second descriptor already holding a shared flock for the child.
  std::vector<std::pair<std::shared_ptr<SharedMemory>, int>> forking;

  static SharedMemoryRegistry& Get() {
    static SharedMemoryRegistry* registry = [] {
      auto* made = new SharedMemoryRegistry;  // outlives every static destructor
      pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild);
      return made;
    }();
    return *registry;
  }

  static void PrepareFork() {
    SharedMemoryRegistry& registry = Get();
    registry.lock.lock();
    for (auto& [name, weak] : registry.open) {
      std::shared_ptr<SharedMemory> block = weak.lock();
      if (!block || block->m_descriptor < 0) continue;
      // This process holds a shared flock already, so nobody holds an exclusive one
      // and this lock is granted at once.
      int spare = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (spare >= 0 && LockShared(spare) != 0) {
        close(spare);
        spare = -1;
      }
      registry.forking.emplace_back(std::move(block), spare);
    }
  }

  static void AfterForkInParent() {
    SharedMemoryRegistry& registry = Get();
    for (auto& [block, spare] : registry.forking) {
      if (spare >= 0) close(spare);  // the child's copy keeps the flock
    }
    std::vector<std::pair<std::shared_ptr<SharedMemory>, int>> done;
    done.swap(registry.forking);
    registry.lock.unlock();
  }

  static void AfterForkInChild() {
    SharedMemoryRegistry& registry = Get();
    for (auto& [block, spare] : registry.forking) {
      // The inherited descriptor shares its flock with the parent; the child must
      // not use it to decide whether anybody else holds the block.
      close(block->m_descriptor);
      block->m_descriptor = spare;
    }
    std::vector<std::pair<std::shared_ptr<SharedMemory>, int>> done;
    done.swap(registry.forking);
    registry.lock.unlock();
  }
};

SharedMemory::SharedMemory(std::string objectName, int descriptor, void* mapping, std::size_t mappedSize)
    : m_objectName(std::move(objectName)),
      m_descriptor(descriptor),
      m_mapping(mapping),
      m_mappedSize(mappedSize),
      m_payload(static_cast<char*>(mapping) + kHeaderSize) {}

std::string SharedMemory::ObjectNameFor(std::string_view kind, std::u16string_view name) {
  // FNV-1a over the root, a separator that no path holds, and the name in UTF-8.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  auto add = [&hash](std::string_view bytes) {
    for (unsigned char byte : bytes) {
      hash ^= byte;
      hash *= 0x100000001B3ull;
    }
  };
  add(RootDirectory());
  add(std::string_view("\0", 1));
  add(Utf16ToUtf8(name));
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
  return "/vistorel." + std::string(kind) + "." + text;
}

std::shared_ptr<SharedMemory> SharedMemory::OpenNamed(std::string_view kind, std::u16string_view name,
                                                      std::size_t size, const Initialiser& initialise,
                                                      bool* existed) {
  std::string objectName = ObjectNameFor(kind, name);
  SharedMemoryRegistry& registry = SharedMemoryRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.open.find(objectName);
  if (found != registry.open.end()) {
    if (std::shared_ptr<SharedMemory> block = found->second.lock()) {
      *existed = true;
      return block;
    }
  }

  CreationLock creation;
  if (!creation.Held()) {
    FailWithErrno();
    return nullptr;
  }
  RemoveStaleBlocks();
  int descriptor = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    FailWithErrno();
    return nullptr;
  }
  const std::size_t mappedSize = PageRounded(kHeaderSize + size);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 ||
      (static_cast<std::size_t>(status.st_size) < mappedSize &&
       ftruncate(descriptor, static_cast<off_t>(mappedSize)) != 0)) {
    FailWithErrno();
    close(descriptor);
    return nullptr;
  }
  void* mapping = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (mapping == MAP_FAILED) {
    FailWithErrno();
    close(descriptor);
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(mapping);
  void* payload = static_cast<char*>(mapping) + kHeaderSize;
  // A block without the ready mark is new: stale ones, a creator's that died half-way
  // included, are gone, and under the creation lock nobody else can be using it.
  *existed = header->ready.load(std::memory_order_acquire) == kReadyMagic;
  if (!*existed) {
    std::memset(payload, 0, mappedSize - kHeaderSize);
    if (!initialise(payload)) {
      munmap(mapping, mappedSize);
      close(descriptor);
      return nullptr;
    }
    header->ready.store(kReadyMagic, std::memory_order_release);
  }
  if (LockShared(descriptor) != 0) {
    FailWithErrno();
    munmap(mapping, mappedSize);
    close(descriptor);
    return nullptr;
  }
  std::shared_ptr<SharedMemory> block(new SharedMemory(objectName, descriptor, mapping, mappedSize));
  registry.open[objectName] = block;
  return block;
}

std::shared_ptr<SharedMemory> SharedMemory::CreateAnonymous(std::size_t size, const Initialiser& initialise) {
  const std::size_t mappedSize = PageRounded(kHeaderSize + size);
  void* mapping = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    FailWithErrno();
    return nullptr;
  }
  if (!initialise(static_cast<char*>(mapping) + kHeaderSize)) {
    munmap(mapping, mappedSize);
    return nullptr;
  }
  return std::shared_ptr<SharedMemory>(new SharedMemory(std::string(), -1, mapping, mappedSize));
}

SharedMemory::~SharedMemory() {
  munmap(m_mapping, m_mappedSize);
  if (m_objectName.empty()) return;
  SharedMemoryRegistry& registry = SharedMemoryRegistry::Get();
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.open.find(m_objectName);
    if (found != registry.open.end() && found->second.expired()) registry.open.erase(found);
  }
  if (m_descriptor < 0) return;
  CreationLock creation;
  // An exclusive flock is granted only when no other process holds the block open.
  if (creation.Held() && flock(m_descriptor, LOCK_EX | LOCK_NB) == 0 && NameRefersTo(m_objectName, m_descriptor)) {
    shm_unlink(m_objectName.c_str());
  }
  close(m_descriptor);
}

}  // namespace platform
