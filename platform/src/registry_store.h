// The registry's keys and values over the database of the current root. The
// store follows the root: when it changes, the next call opens the new root's
// database. One connection per process, used under a lock, so every call is
// atomic against the process's other threads and, through SQLite's locking,
// against other processes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "registry_database.h"
#include "registry_key_path.h"

namespace platform {

class RegistryStore {
 public:
  static RegistryStore& Instance();

  // The key operations take the path of a key below an open one: its first
  // `openDepth` components name the open key (0 for a root), which must still
  // exist, else the result is ERROR_KEY_DELETED.

  // Creates the key and its missing parents; *created tells whether the key
  // itself is new.
  LONG CreateKey(const RegistryKeyPath& key, std::size_t openDepth, bool* created);
  // ERROR_SUCCESS when the key exists, ERROR_FILE_NOT_FOUND when it does not.
  LONG FindKey(const RegistryKeyPath& key, std::size_t openDepth);

  // The value operations report a missing key as ERROR_KEY_DELETED and a
  // missing value as ERROR_FILE_NOT_FOUND.

  // RegQueryValueExW's contract: the type, and the data when `data` is given
  // and *size (required with `data`) is large enough, else ERROR_MORE_DATA;
  // *size receives the value's size.
  LONG QueryValue(const RegistryKeyPath& key, std::u16string_view name, DWORD* type, BYTE* data,
                  DWORD* size);
  LONG SetValue(const RegistryKeyPath& key, std::u16string_view name, DWORD type, const BYTE* data,
                DWORD size);
  LONG DeleteValue(const RegistryKeyPath& key, std::u16string_view name);

  // The value's change sequence, for watchers: a number that grows with every
  // write of the value by any process on the root, 0 while the value or its
  // key does not exist. Cheap to poll: one indexed read.
  LONG ValueSequence(const RegistryKeyPath& key, std::u16string_view name, std::uint64_t* sequence);

  // One logged write of a value: its change number, and its type and bytes (a
  // deletion has no type and no bytes).
  struct ValueChange {
    std::uint64_t change;
    bool deleted;
    DWORD type;
    std::string data;
  };
  // The latest change number of the database, any value's.
  LONG LatestChange(std::uint64_t* change);
  // The logged writes of the value after change number `after`, oldest first, at
  // most `limit`. The log keeps the last kValueLogLength changes of the database.
  LONG ValueChangesSince(const RegistryKeyPath& key, std::u16string_view name, std::uint64_t after,
                         std::size_t limit, std::vector<ValueChange>* changes);
  static constexpr std::int64_t kValueLogLength = 4096;

 private:
  RegistryStore();

  // Runs `operation` with the current root's connection under the lock.
  template <typename Operation>
  LONG Run(Operation operation);
  // A forked child starts without the parent's connection.
  void ForgetConnectionAfterFork();

  std::mutex m_lock;
  std::string m_path;     // the file of the open connection
  struct stat m_file {};  // its identity, to notice a replaced file
  std::unique_ptr<RegistryDatabase> m_database;
};

}  // namespace platform
