#include "registry_database.h"

#include <map>
#include <new>
#include <string>
#include <utility>

#include "sqlite_statement.h"

namespace platform {
namespace {

constexpr std::int64_t kSchemaVersion = 3;

// keys: one row per key, the four roots included: a key's own name, folded for
// lookup and as spelled, below its parent's row (a root has none and an empty
// name), so that a key's path is found a level at a time and no row holds more
// than one name. A key's parents always have rows of their own.
// key_values: the typed values of a key. `sequence` is the value of the
// change counter when the value was last written, so a watcher can tell a
// change by comparing one number.
// counters: 'change' counts every value write and deletion of the database.
// value_log: the recent writes and deletions (type and data null) of values, by
// change number and the key's whole folded path, so that a watcher learns of each
// one with the data written then.
#define REGISTRY_KEYS_COLUMNS                                                             \
  "(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES keys(id), root INTEGER NOT NULL," \
  " folded BLOB NOT NULL, name TEXT NOT NULL, UNIQUE(parent, folded)) STRICT"
constexpr const char* kKeysSchema = "CREATE TABLE keys" REGISTRY_KEYS_COLUMNS;
constexpr const char* kLinkedKeysSchema = "CREATE TABLE linked_keys" REGISTRY_KEYS_COLUMNS;
#undef REGISTRY_KEYS_COLUMNS
constexpr const char* kValueLogSchema =
    "CREATE TABLE value_log(change INTEGER PRIMARY KEY, root INTEGER NOT NULL,"
    " key_folded BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER, data BLOB) STRICT";
constexpr const char* kSchema[] = {
    kKeysSchema,
    "CREATE TABLE key_values(key_id INTEGER NOT NULL REFERENCES keys(id), folded BLOB NOT NULL,"
    " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, sequence INTEGER NOT NULL,"
    " PRIMARY KEY(key_id, folded)) STRICT, WITHOUT ROWID",
    "CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT, WITHOUT ROWID",
    "INSERT INTO counters VALUES('change', 0)",
    "INSERT INTO keys(parent, root, folded, name) VALUES(NULL, 0, x'', ''), (NULL, 1, x'', ''),"
    " (NULL, 2, x'', ''), (NULL, 3, x'', '')",
    kValueLogSchema,
};

// The part of `path` after its last backslash, and the part before it (empty when
// there is none).
std::u16string LastComponent(const std::u16string& path, std::u16string* parent) {
  const std::size_t separator = path.rfind(u'\\');
  if (separator == std::u16string::npos) {
    parent->clear();
    return path;
  }
  *parent = path.substr(0, separator);
  return path.substr(separator + 1);
}

// A database of the versions before 3 names every key by its whole path. Each row
// keeps its id, which the values refer to, and gets its parent's id and its own
// name instead.
LONG LinkKeysToParents(SqliteStatementCache& statements) {
  int result = SqliteExecute(statements, kLinkedKeysSchema);
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  // Parents first: a parent's path is shorter than its children's.
  SqliteStatement rows(statements, "SELECT id, root, folded, name FROM keys ORDER BY root, length(folded)");
  SqliteStatement insert(statements,
                         "INSERT INTO linked_keys(id, parent, root, folded, name) VALUES(?1, ?2, ?3, ?4, ?5)");
  std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> ids;  // (root, folded path) to id
  while ((result = rows.Step()) == SQLITE_ROW) {
    const std::int64_t id = rows.ColumnInt64(0);
    const std::int64_t root = rows.ColumnInt64(1);
    const std::u16string folded = rows.ColumnUnits(2);
    insert.Reset();
    insert.BindInt64(1, id);
    insert.BindInt64(3, root);
    if (!folded.empty()) {
      std::u16string parentPath, spelledParent;
      const std::u16string name = LastComponent(folded, &parentPath);
      const auto parent = ids.find({root, parentPath});
      if (parent == ids.end()) return ERROR_BADDB;  // a key without its parent's row
      insert.BindInt64(2, parent->second);
      insert.BindUnits(4, name);
      insert.BindText16(5, LastComponent(rows.ColumnText16(3), &spelledParent));
    } else {
      insert.BindUnits(4, u"");
      insert.BindText16(5, u"");
    }
    ids.emplace(std::make_pair(root, folded), id);
    const int inserted = insert.Step();
    if (inserted != SQLITE_DONE) return Win32ErrorFromSqlite(inserted);
  }
  if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
  result = SqliteExecute(statements, "DROP TABLE keys");
  if (result == SQLITE_OK) result = SqliteExecute(statements, "ALTER TABLE linked_keys RENAME TO keys");
  return Win32ErrorFromSqlite(result);
}

int SchemaVersion(SqliteStatementCache& statements, std::int64_t* version) {
  SqliteStatement statement(statements, "PRAGMA user_version");
  int result = statement.Step();
  if (result != SQLITE_ROW) return result;
  *version = statement.ColumnInt64(0);
  return SQLITE_OK;
}

// Creates the schema in a new database; accepts one that has it already.
LONG PrepareSchema(SqliteStatementCache& statements) {
  SqliteTransaction transaction(statements, SqliteTransaction::Kind::Write);
  if (transaction.BeginResult() != SQLITE_OK)
    return Win32ErrorFromSqlite(transaction.BeginResult());
  std::int64_t version = 0;
  int result = SchemaVersion(statements, &version);
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  if (version == kSchemaVersion) return ERROR_SUCCESS;
  if (version == 1 || version == 2) {
    if (version == 1) {
      // A database of the first version gains the value log.
      result = SqliteExecute(statements, kValueLogSchema);
      if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
    }
    LONG error = LinkKeysToParents(statements);
    if (error != ERROR_SUCCESS) return error;
  } else if (version != 0) {
    return ERROR_BADDB;
  } else {
    for (const char* sql : kSchema) {
      result = SqliteExecute(statements, sql);
      // A file that already holds other tables is not ours.
      if (result == SQLITE_ERROR) return ERROR_BADDB;
      if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
    }
  }
  result = SqliteExecute(statements, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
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
int SwitchToWal(SqliteStatementCache& statements) {
  constexpr int kRetryMs = 5;
  for (int waited = 0; waited <= kRegistryBusyTimeoutMs; waited += kRetryMs) {
    int result = SqliteExecute(statements, "PRAGMA journal_mode = WAL");
    if ((result & 0xFF) != SQLITE_BUSY) return result;
    sqlite3_sleep(kRetryMs);
  }
  return SQLITE_OK;
}

// No process closes its connection, so no last connection ever folds the WAL back
// into the database and removes it, and every process that opens the registry first
// reads the whole WAL to rebuild its index. A commit that leaves the WAL at
// kRegistryWalPages pages or more copies it into the database and empties it, once
// no other connection reads it; while one does, a later commit tries again.
int EmptyLongWal(void*, sqlite3* db, const char* name, int pages) {
  if (pages >= kRegistryWalPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  return SQLITE_OK;
}

LONG Configure(SqliteStatementCache& statements) {
  sqlite3_busy_timeout(statements.Connection(), kRegistryBusyTimeoutMs);
  int result = SwitchToWal(statements);
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  // With WAL, NORMAL never damages the database; a power cut may lose the
  // last commits.
  result = SqliteExecute(statements, "PRAGMA synchronous = NORMAL");
  if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
  sqlite3_wal_hook(statements.Connection(), EmptyLongWal, nullptr);
  return PrepareSchema(statements);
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
  *error = Configure(database->Statements());
  if (*error != ERROR_SUCCESS) return nullptr;
  return database;
}

RegistryDatabase::~RegistryDatabase() {
  if (!m_db) return;
  m_statements.Clear();
  sqlite3_close_v2(m_db);
}

void RegistryDatabase::Abandon() {
  m_statements.Abandon();
  m_db = nullptr;
}

}  // namespace platform
