#include "registry_store.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/root.h"
#include "sqlite_statement.h"

namespace platform {
namespace {

void BindKey(SqliteStatement& statement, int rootIndex, const RegistryKeyPath& key) {
  statement.BindInt64(rootIndex, static_cast<int>(key.Root()));
  statement.BindUnits(rootIndex + 1, key.Folded());
}

// The id of the key of `key`'s first `depth` components.
LONG FindKeyId(sqlite3* db, const RegistryKeyPath& key, std::size_t depth, std::int64_t* id) {
  SqliteStatement statement(db, "SELECT id FROM keys WHERE root = ?1 AND folded = ?2");
  statement.BindInt64(1, static_cast<int>(key.Root()));
  statement.BindUnits(2, key.Folded(depth));
  int result = statement.Step();
  if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
  *id = statement.ColumnInt64(0);
  return ERROR_SUCCESS;
}

// ERROR_KEY_DELETED when the open key at `openDepth` has gone (roots never go).
LONG CheckOpenKey(sqlite3* db, const RegistryKeyPath& key, std::size_t openDepth) {
  if (openDepth == 0) return ERROR_SUCCESS;
  std::int64_t id = 0;
  LONG error = FindKeyId(db, key, openDepth, &id);
  return error == ERROR_FILE_NOT_FOUND ? LONG{ERROR_KEY_DELETED} : error;
}

// Counts one more change of the database and returns the new count.
LONG NextChange(sqlite3* db, std::int64_t* change) {
  SqliteStatement statement(
      db, "UPDATE counters SET value = value + 1 WHERE name = 'change' RETURNING value");
  int result = statement.Step();
  if (result == SQLITE_DONE) return ERROR_BADDB;  // the counter row is gone
  if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
  *change = statement.ColumnInt64(0);
  return ERROR_SUCCESS;
}

// Logs a value's write (`type` and `data` given) or deletion, and drops the entries
// that have fallen out of the log's length.
LONG LogValueChange(sqlite3* db, const RegistryKeyPath& key, std::u16string_view name, std::int64_t change,
                    const DWORD* type, const BYTE* data, DWORD size) {
  SqliteStatement insert(
      db, "INSERT INTO value_log(change, root, key_folded, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  insert.BindInt64(1, change);
  BindKey(insert, 2, key);
  insert.BindUnits(4, FoldRegistryName(name));
  if (type) {
    insert.BindInt64(5, *type);
    insert.BindBlob(6, data, size);
  }
  int result = insert.Step();
  if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
  SqliteStatement prune(db, "DELETE FROM value_log WHERE change <= ?1");
  prune.BindInt64(1, change - RegistryStore::kValueLogLength);
  result = prune.Step();
  return result == SQLITE_DONE ? LONG{ERROR_SUCCESS} : Win32ErrorFromSqlite(result);
}

// The key's id for a value operation, in which the key is an open one.
LONG ValueKeyId(sqlite3* db, const RegistryKeyPath& key, std::int64_t* id) {
  LONG error = FindKeyId(db, key, key.Depth(), id);
  return error == ERROR_FILE_NOT_FOUND ? LONG{ERROR_KEY_DELETED} : error;
}

}  // namespace

RegistryStore& RegistryStore::Instance() {
  static RegistryStore* store = new RegistryStore;  // outlives every static destructor
  return *store;
}

RegistryStore::RegistryStore() {
  // The lock is held across fork so that the child never inherits it taken
  // by a thread that does not exist there.
  pthread_atfork([] { Instance().m_lock.lock(); }, [] { Instance().m_lock.unlock(); },
                 [] { Instance().ForgetConnectionAfterFork(); });
}

void RegistryStore::ForgetConnectionAfterFork() {
  // SQLite connections must not cross fork: the child drops the parent's
  // without closing it and opens its own on first use.
  if (m_database) m_database->Abandon();
  m_database.reset();
  m_path.clear();
  m_lock.unlock();
}

template <typename Operation>
LONG RegistryStore::Run(Operation operation) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string path = RootDirectory() + "/" + kRegistryFileName;
  // A new root, or a file removed or replaced under the open connection (a
  // test root deleted and made again), needs a new connection.
  struct stat file;
  bool sameFile = m_database && path == m_path && stat(path.c_str(), &file) == 0 &&
                  file.st_dev == m_file.st_dev && file.st_ino == m_file.st_ino;
  if (!sameFile) {
    m_database.reset();
    m_path.clear();
    LONG error = ERROR_SUCCESS;
    std::unique_ptr<RegistryDatabase> database = RegistryDatabase::Open(path, &error);
    if (!database) return error;
    if (stat(path.c_str(), &m_file) != 0) return ERROR_CANTOPEN;
    m_database = std::move(database);
    m_path = path;
  }
  LONG error = operation(m_database->Handle());
  // A damaged file is opened afresh next time, so that a repaired or replaced
  // one is picked up.
  if (error == ERROR_BADDB) {
    m_database.reset();
    m_path.clear();
  }
  return error;
}

LONG RegistryStore::CreateKey(const RegistryKeyPath& key, std::size_t openDepth, bool* created) {
  return Run([&](sqlite3* db) -> LONG {
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Write);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    LONG error = CheckOpenKey(db, key, openDepth);
    if (error != ERROR_SUCCESS) return error;
    bool inserted = false;
    for (std::size_t depth = openDepth + 1; depth <= key.Depth(); ++depth) {
      SqliteStatement statement(
          db, "INSERT OR IGNORE INTO keys(root, folded, name) VALUES(?1, ?2, ?3)");
      statement.BindInt64(1, static_cast<int>(key.Root()));
      statement.BindUnits(2, key.Folded(depth));
      statement.BindText16(3, key.Spelled(depth));
      int result = statement.Step();
      if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
      inserted = sqlite3_changes(db) > 0;
    }
    int result = transaction.Commit();
    if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
    *created = inserted;
    return ERROR_SUCCESS;
  });
}

LONG RegistryStore::FindKey(const RegistryKeyPath& key, std::size_t openDepth) {
  return Run([&](sqlite3* db) -> LONG {
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Read);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    LONG error = CheckOpenKey(db, key, openDepth);
    if (error != ERROR_SUCCESS) return error;
    std::int64_t id = 0;
    return FindKeyId(db, key, key.Depth(), &id);
  });
}

LONG RegistryStore::QueryValue(const RegistryKeyPath& key, std::u16string_view name, DWORD* type,
                               BYTE* data, DWORD* size) {
  return Run([&](sqlite3* db) -> LONG {
    // One statement, so key and value are read from one snapshot. The data is
    // only loaded when it fits the caller's buffer.
    SqliteStatement statement(
        db,
        "SELECT v.type, length(v.data), CASE WHEN length(v.data) <= ?4 THEN v.data END"
        " FROM keys k LEFT JOIN key_values v ON v.key_id = k.id AND v.folded = ?3"
        " WHERE k.root = ?1 AND k.folded = ?2");
    BindKey(statement, 1, key);
    statement.BindUnits(3, FoldRegistryName(name));
    std::int64_t capacity = data ? static_cast<std::int64_t>(*size) : -1;
    statement.BindInt64(4, capacity);
    int result = statement.Step();
    if (result == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
    if (statement.ColumnIsNull(0)) return ERROR_FILE_NOT_FOUND;

    if (type) *type = static_cast<DWORD>(statement.ColumnInt64(0));
    std::int64_t stored = statement.ColumnInt64(1);
    if (!statement.ColumnIsNull(2)) {
      // The bytes actually returned decide, not the length computed before.
      const void* bytes = statement.ColumnBlob(2);
      stored = statement.ColumnBytes(2);
      if (stored <= capacity) {
        if (stored > 0) std::memcpy(data, bytes, static_cast<std::size_t>(stored));
        *size = static_cast<DWORD>(stored);
        return ERROR_SUCCESS;
      }
    }
    if (size) *size = static_cast<DWORD>(stored);
    return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
  });
}

LONG RegistryStore::SetValue(const RegistryKeyPath& key, std::u16string_view name, DWORD type,
                             const BYTE* data, DWORD size) {
  return Run([&](sqlite3* db) -> LONG {
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Write);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t keyId = 0;
    std::int64_t change = 0;
    LONG error = ValueKeyId(db, key, &keyId);
    if (error == ERROR_SUCCESS) error = NextChange(db, &change);
    if (error != ERROR_SUCCESS) return error;

    SqliteStatement statement(
        db,
        "INSERT INTO key_values(key_id, folded, name, type, data, sequence)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(key_id, folded) DO UPDATE"
        " SET type = excluded.type, data = excluded.data, sequence = excluded.sequence");
    statement.BindInt64(1, keyId);
    statement.BindUnits(2, FoldRegistryName(name));
    statement.BindText16(3, name);
    statement.BindInt64(4, type);
    statement.BindBlob(5, data, size);
    statement.BindInt64(6, change);
    int result = statement.Step();
    if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
    error = LogValueChange(db, key, name, change, &type, data, size);
    if (error != ERROR_SUCCESS) return error;
    result = transaction.Commit();
    return Win32ErrorFromSqlite(result);
  });
}

LONG RegistryStore::DeleteValue(const RegistryKeyPath& key, std::u16string_view name) {
  return Run([&](sqlite3* db) -> LONG {
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Write);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t keyId = 0;
    LONG error = ValueKeyId(db, key, &keyId);
    if (error != ERROR_SUCCESS) return error;

    SqliteStatement statement(db, "DELETE FROM key_values WHERE key_id = ?1 AND folded = ?2");
    statement.BindInt64(1, keyId);
    statement.BindUnits(2, FoldRegistryName(name));
    int result = statement.Step();
    if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
    if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
    std::int64_t change = 0;
    error = NextChange(db, &change);
    if (error == ERROR_SUCCESS) error = LogValueChange(db, key, name, change, nullptr, nullptr, 0);
    if (error != ERROR_SUCCESS) return error;
    result = transaction.Commit();
    return Win32ErrorFromSqlite(result);
  });
}

LONG RegistryStore::ValueSequence(const RegistryKeyPath& key, std::u16string_view name,
                                  std::uint64_t* sequence) {
  return Run([&](sqlite3* db) -> LONG {
    SqliteStatement statement(
        db,
        "SELECT v.sequence FROM keys k JOIN key_values v ON v.key_id = k.id AND v.folded = ?3"
        " WHERE k.root = ?1 AND k.folded = ?2");
    BindKey(statement, 1, key);
    statement.BindUnits(3, FoldRegistryName(name));
    int result = statement.Step();
    if (result == SQLITE_DONE) {
      *sequence = 0;
      return ERROR_SUCCESS;
    }
    if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
    *sequence = static_cast<std::uint64_t>(statement.ColumnInt64(0));
    return ERROR_SUCCESS;
  });
}

LONG RegistryStore::LatestChange(std::uint64_t* change) {
  return Run([&](sqlite3* db) -> LONG {
    SqliteStatement statement(db, "SELECT value FROM counters WHERE name = 'change'");
    int result = statement.Step();
    if (result == SQLITE_DONE) return ERROR_BADDB;
    if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
    *change = static_cast<std::uint64_t>(statement.ColumnInt64(0));
    return ERROR_SUCCESS;
  });
}

LONG RegistryStore::ValueChangesSince(const RegistryKeyPath& key, std::u16string_view name, std::uint64_t after,
                                      std::size_t limit, std::vector<ValueChange>* changes) {
  changes->clear();
  return Run([&](sqlite3* db) -> LONG {
    SqliteStatement statement(
        db,
        "SELECT change, type, data FROM value_log WHERE change > ?1 AND root = ?2 AND key_folded = ?3"
        " AND folded = ?4 ORDER BY change LIMIT ?5");
    statement.BindInt64(1, static_cast<std::int64_t>(after));
    BindKey(statement, 2, key);
    statement.BindUnits(4, FoldRegistryName(name));
    statement.BindInt64(5, static_cast<std::int64_t>(limit));
    for (;;) {
      int result = statement.Step();
      if (result == SQLITE_DONE) return ERROR_SUCCESS;
      if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
      ValueChange change{static_cast<std::uint64_t>(statement.ColumnInt64(0)), statement.ColumnIsNull(1), 0, {}};
      if (!change.deleted) {
        change.type = static_cast<DWORD>(statement.ColumnInt64(1));
        const int bytes = statement.ColumnBytes(2);
        if (bytes > 0) change.data.assign(static_cast<const char*>(statement.ColumnBlob(2)), bytes);
      }
      changes->push_back(std::move(change));
    }
  });
}

}  // namespace platform
