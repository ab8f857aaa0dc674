// A block of POSIX shared memory that every process of one root reaches under the
// same object name, the backing store of the named kernel objects.
//
// Lifetime across processes: each process that has the block open holds a shared
// flock on its own descriptor of it; creating, opening and closing run under one
// machine-wide creation lock, and the process that closes a block while nobody else
// holds it removes its name. A process that dies gives its locks up with its
// descriptors; the next opening of any block removes the blocks that nobody holds
// any more, so a block lives exactly as long as some process has it open.
//
// Within one process every opener of a name shares one SharedMemory. A forked child
// keeps the blocks its parent had open, on descriptors of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class SharedMemory {
 public:
  // Prepares a new block's payload (zero-filled); false fails the open.
  using Initialiser = std::function<bool(void* payload)>;

  // Opens the block of `kind` and `name` below the current root, creating it with a
  // payload of `size` bytes when it does not exist. `existed` tells which. Null on
  // failure, with the last error set.
  static std::shared_ptr<SharedMemory> OpenNamed(std::string_view kind, std::u16string_view name,
                                                 std::size_t size, const Initialiser& initialise,
                                                 bool* existed);
  // A block without a name, shared only with the children this process forks.
  static std::shared_ptr<SharedMemory> CreateAnonymous(std::size_t size, const Initialiser& initialise);

  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* Payload() const { return m_payload; }

  // The name of the block of `kind` and `name` under the current root (for tests).
  static std::string ObjectNameFor(std::string_view kind, std::u16string_view name);

 private:
  SharedMemory(std::string objectName, int descriptor, void* mapping, std::size_t mappedSize);

  friend struct SharedMemoryRegistry;

  std::string m_objectName;  // empty for an anonymous block
  int m_descriptor;          // -1 for an anonymous block
  void* m_mapping;
  std::size_t m_mappedSize;
  void* m_payload;
};

}  // namespace platform
