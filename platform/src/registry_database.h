// One SQLite connection to the registry database of a root, with the schema in
// place. Every process on the root opens the same file; WAL journaling lets
// readers go on while one writer commits, and the busy timeout makes writers
// of several processes queue instead of failing.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "platform/types.h"
#include "sqlite_statement_cache.h"

namespace platform {

// The file below the root that holds the registry.
inline constexpr const char* kRegistryFileName = "registry.sqlite3";

// How long a statement waits for another connection's lock before giving up.
inline constexpr int kRegistryBusyTimeoutMs = 30000;

// The length of the WAL, in pages, at which a commit empties it into the database.
inline constexpr int kRegistryWalPages = 64;

// The Win32 error code for a failed SQLite call: ERROR_BADDB for a damaged or
// foreign file, ERROR_CANTOPEN, ERROR_DISK_FULL, ERROR_NOT_ENOUGH_MEMORY, and
// ERROR_REGISTRY_IO_FAILED for anything else.
LONG Win32ErrorFromSqlite(int result);

class RegistryDatabase {
 public:
  // Opens (creating when missing) the database at `path`; null with *error set
  // when the file cannot be opened or is not a registry database.
  static std::unique_ptr<RegistryDatabase> Open(const std::string& path, LONG* error);

  ~RegistryDatabase();
  RegistryDatabase(const RegistryDatabase&) = delete;
  RegistryDatabase& operator=(const RegistryDatabase&) = delete;

  // The connection's statements, prepared once and reused by every call.
  SqliteStatementCache& Statements() { return m_statements; }

  // Forgets the connection and its statements without closing them. A forked
  // child must not close a connection that its parent still uses.
  void Abandon();

 private:
  explicit RegistryDatabase(sqlite3* db) : m_db(db), m_statements(db) {}

  sqlite3* m_db;
  SqliteStatementCache m_statements;
};

}  // namespace platform
