#include "registry_database.h"

#include <new>
#include <string>

#include "sqlite_statement.h"

namespace platform {
namespace {

constexpr std::int64_t kSchemaVersion = 2;

// keys: one row per key, the four roots included (the empty path). A key's
// parents always have rows of their own.
// key_values: the typed values of a key. `sequence` is the value of the
// change counter when the value was last written, so a watcher can tell a
// change by comparing one number.
// counters: 'change' counts every value write and deletion of the database.
// value_log: the recent writes and deletions (type and data null) of values, by
// change number, so that a watcher learns of each one with the data written then.
constexpr const char* kValueLogSchema =
    "CREATE TABLE value_log(change INTEGER PRIMARY KEY, root INTEGER NOT NULL,"
    " key_folded BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER, data BLOB) STRICT";
constexpr const char* kSchema[] = {
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, root INTEGER NOT NULL, folded BLOB NOT NULL,"
    " name TEXT NOT NULL, UNIQUE(root, folded)) STRICT",
    "CREATE TABLE key_values(key_id INTEGER NOT NULL REFERENCES keys(id), folded BLOB NOT NULL,"
    " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, sequence INTEGER NOT NULL,"
    " PRIMARY KEY(key_id, folded)) STRICT, WITHOUT ROWID",
    "CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT, WITHOUT ROWID",
    "INSERT INTO counters VALUES('change', 0)",
    "INSERT INTO keys(root, folded, name) VALUES(0, x'', ''), (1, x'', ''), (2, x'', ''),"
    " (3, x'', '')",
    kValueLogSchema,
};

int SchemaVersion(sqlite3* db, std::int64_t* version) {
  SqliteStatement statement(db, "PRAGMA user_version");
  int result = statement.Step();
  if (result != SQLITE_ROW) return result;
  *version = statement.ColumnInt64(0);
  return SQLITE_OK;
}

// Creates the schema in a new database; accepts one that has it already.
LONG PrepareSchema(sqlite3* db) {
  SqliteTransaction transaction(db, SqliteTransaction::Kind::Write);
  if (transaction.BeginResult() != SQLITE_OK)
    return Win32ErrorFromSqlite(transaction.BeginResult());
  std::int64_t version = 0;
  int result = SchemaVersion(db, &version);
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  if (version == kSchemaVersion) return ERROR_SUCCESS;
  if (version == 1) {
    // A database of the first version gains the value log.
    result = SqliteExecute(db, kValueLogSchema);
    if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  } else if (version != 0) {
    return ERROR_BADDB;
  } else {
    for (const char* sql : kSchema) {
      result = SqliteExecute(db, sql);
      // A file that already holds other tables is not ours.
      if (result == SQLITE_ERROR) return ERROR_BADDB;
      if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
    }
  }
  result = SqliteExecute(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  result = transaction.Commit();
  return Win32ErrorFromSqlite(result);
}

// WAL stays set in the file once one connection has set it. Switching needs
// the file to itself and SQLite reports a busy file at once instead of
// waiting, so the switch is retried while other processes are opening the
// same new database. A file that stays busy, or a file system that cannot
// share WAL memory, keeps the rollback journal, which works as well, only with
// readers waiting for writers; a later connection switches it.
int SwitchToWal(sqlite3* db) {
  constexpr int kRetryMs = 5;
  for (int waited = 0; waited <= kRegistryBusyTimeoutMs; waited += kRetryMs) {
    int result = SqliteExecute(db, "PRAGMA journal_mode = WAL");
    if ((result & 0xFF) != SQLITE_BUSY) return result;
    sqlite3_sleep(kRetryMs);
  }
  return SQLITE_OK;
}

LONG Configure(sqlite3* db) {
  sqlite3_busy_timeout(db, kRegistryBusyTimeoutMs);
  int result = SwitchToWal(db);
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  // With WAL, NORMAL never damages the database; a power cut may lose the
  // last commits.
  result = SqliteExecute(db, "PRAGMA synchronous = NORMAL");
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  return PrepareSchema(db);
}

}  // namespace

LONG Win32ErrorFromSqlite(int result) {
  switch (result & 0xFF) {
    case SQLITE_OK: return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

std::unique_ptr<RegistryDatabase> RegistryDatabase::Open(const std::string& path, LONG* error) {
  sqlite3* db = nullptr;
  int result = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Without memory for the record the connection is closed, never left behind.
  std::unique_ptr<RegistryDatabase> database(db ? new (std::nothrow) RegistryDatabase(db) : nullptr);
  if (db && !database) {
    sqlite3_close_v2(db);
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (result != SQLITE_OK) {
    *error = db ? Win32ErrorFromSqlite(result) : LONG{ERROR_NOT_ENOUGH_MEMORY};
    return nullptr;
  }
  *error = Configure(db);
  if (*error != ERROR_SUCCESS) return nullptr;
  return database;
}

RegistryDatabase::~RegistryDatabase() {
  if (m_db) sqlite3_close_v2(m_db);
}

}  // namespace platform
