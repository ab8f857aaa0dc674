#include "registry_store.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/root.h"
#include "sqlite_statement.h"

namespace platform {
namespace {

// Fills two neighbouring parameters, the root at rootIndex and the folded path right after it, so
// the SQL must number them side by side.
void BindKey(SqliteStatement& statement, int rootIndex, const RegistryKeyPath& key) {
  statement.BindInt64(rootIndex, static_cast<int>(key.Root()));
  statement.BindUnits(rootIndex + 1, key.Folded());
}

// The id of the root's own row.
LONG RootKeyId(SqliteStatementCache& statements, RegistryRoot root, std::int64_t* id) {
  SqliteStatement statement(statements, "SELECT id FROM keys WHERE parent IS NULL AND root = ?1");
  statement.BindInt64(1, static_cast<int>(root));
  int result = statement.Step();
  if (result == SQLITE_DONE) return ERROR_BADDB;  // every database has its roots' rows
  if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
  *id = statement.ColumnInt64(0);
  return ERROR_SUCCESS;
}

// Looks up children of keys by their names with one prepared statement: *found
// and the child's id, or the lookup's error.
class ChildLookup {
 public:
  explicit ChildLookup(SqliteStatementCache& statements)
      : m_statement(statements, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2") {}

  LONG Find(std::int64_t parent, std::u16string_view name, std::int64_t* id, bool* found) {
    m_statement.Reset();
    m_statement.BindInt64(1, parent);
    m_statement.BindUnits(2, FoldRegistryName(name));
    int result = m_statement.Step();
    *found = result == SQLITE_ROW;
    if (*found) *id = m_statement.ColumnInt64(0);
    return *found || result == SQLITE_DONE ? LONG{ERROR_SUCCESS} : Win32ErrorFromSqlite(result);
  }

 private:
  SqliteStatement m_statement;
};

// From the key of id *id at level `from` of `key` down to level `to`, a level at a
// time: each level costs one lookup of its own name. ERROR_FILE_NOT_FOUND when a
// level is missing.
LONG FindBelow(SqliteStatementCache& statements, const RegistryKeyPath& key, std::size_t from, std::size_t to,
               std::int64_t* id) {
  ChildLookup child(statements);
  for (std::size_t level = from; level < to; ++level) {
    bool found = false;
    LONG error = child.Find(*id, key.Component(level), id, &found);
    if (error != ERROR_SUCCESS) return error;
    if (!found) return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// The id of the key of `key`'s first `depth` components.
LONG FindKeyId(SqliteStatementCache& statements, const RegistryKeyPath& key, std::size_t depth, std::int64_t* id) {
  LONG error = RootKeyId(statements, key.Root(), id);
  return error == ERROR_SUCCESS ? FindBelow(statements, key, 0, depth, id) : error;
}

// The id of the open key at `openDepth`; ERROR_KEY_DELETED when it has gone
// (roots never go).
LONG OpenKeyId(SqliteStatementCache& statements, const RegistryKeyPath& key, std::size_t openDepth, std::int64_t* id) {
  LONG error = FindKeyId(statements, key, openDepth, id);
  return error == ERROR_FILE_NOT_FOUND ? LONG{ERROR_KEY_DELETED} : error;
}

// Counts one more change of the database and returns the new count.
LONG NextChange(SqliteStatementCache& statements, std::int64_t* change) {
  SqliteStatement statement(
      statements, "UPDATE counters SET value = value + 1 WHERE name = 'change' RETURNING value");
  int result = statement.Step();
  if (result == SQLITE_DONE) return ERROR_BADDB;  // the counter row is gone
  if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
  *change = statement.ColumnInt64(0);
  return ERROR_SUCCESS;
}

// Logs a value's write (`type` and `data` given) or deletion, and drops the entries
// that have fallen out of the log's length.
LONG LogValueChange(SqliteStatementCache& statements, const RegistryKeyPath& key, std::u16string_view name,
                    std::int64_t change, const DWORD* type, const BYTE* data, DWORD size) {
  SqliteStatement insert(
      statements, "INSERT INTO value_log(change, root, key_folded, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  insert.BindInt64(1, change);
  BindKey(insert, 2, key);
  insert.BindUnits(4, FoldRegistryName(name));
  if (type) {
    insert.BindInt64(5, *type);
    insert.BindBlob(6, data, size);
  }
  int result = insert.Step();
  if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
  SqliteStatement prune(statements, "DELETE FROM value_log WHERE change <= ?1");
  prune.BindInt64(1, change - RegistryStore::kValueLogLength);
  result = prune.Step();
  return result == SQLITE_DONE ? LONG{ERROR_SUCCESS} : Win32ErrorFromSqlite(result);
}

// The key's id for a value operation, in which the key is an open one.
LONG ValueKeyId(SqliteStatementCache& statements, const RegistryKeyPath& key, std::int64_t* id) {
  return OpenKeyId(statements, key, key.Depth(), id);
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
  LONG error = operation(m_database->Statements());
  // A damaged file is opened afresh next time, so that a repaired or replaced
  // one is picked up.
  if (error == ERROR_BADDB) {
    m_database.reset();
    m_path.clear();
  }
  return error;
}

LONG RegistryStore::CreateKey(const RegistryKeyPath& key, std::size_t openDepth, bool* created) {
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteTransaction transaction(statements, SqliteTransaction::Kind::Write);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t id = 0;
    LONG error = OpenKeyId(statements, key, openDepth, &id);
    if (error != ERROR_SUCCESS) return error;
    ChildLookup child(statements);
    SqliteStatement insert(statements, "INSERT INTO keys(parent, root, folded, name) VALUES(?1, ?2, ?3, ?4)");
    bool inserted = false;
    for (std::size_t level = openDepth; level < key.Depth(); ++level) {
      const std::u16string& name = key.Component(level);
      bool found = false;
      // Below a key made just now there is nothing to find.
      if (!inserted) error = child.Find(id, name, &id, &found);
      if (error != ERROR_SUCCESS) return error;
      if (found) continue;
      insert.Reset();
      insert.BindInt64(1, id);
      insert.BindInt64(2, static_cast<int>(key.Root()));
      insert.BindUnits(3, FoldRegistryName(name));
      insert.BindText16(4, name);
      int result = insert.Step();
      if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
      id = sqlite3_last_insert_rowid(statements.Connection());
      inserted = true;
    }
    int result = transaction.Commit();
    if (result != SQLITE_OK) return Win32ErrorFromSqlite(result);
    *created = inserted;
    return ERROR_SUCCESS;
  });
}

LONG RegistryStore::FindKey(const RegistryKeyPath& key, std::size_t openDepth) {
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteTransaction transaction(statements, SqliteTransaction::Kind::Read);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t id = 0;
    LONG error = OpenKeyId(statements, key, openDepth, &id);
    if (error != ERROR_SUCCESS) return error;
    return FindBelow(statements, key, openDepth, key.Depth(), &id);
  });
}

LONG RegistryStore::QueryValue(const RegistryKeyPath& key, std::u16string_view name, DWORD* type,
                               BYTE* data, DWORD* size) {
  return Run([&](SqliteStatementCache& statements) -> LONG {
    // One transaction, so key and value are read from one snapshot. The data is
    // only loaded when it fits the caller's buffer.
    SqliteTransaction transaction(statements, SqliteTransaction::Kind::Read);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t keyId = 0;
    LONG error = ValueKeyId(statements, key, &keyId);
    if (error != ERROR_SUCCESS) return error;
    SqliteStatement statement(
        statements,
        "SELECT type, length(data), CASE WHEN length(data) <= ?3 THEN data END"
        " FROM key_values WHERE key_id = ?1 AND folded = ?2");
    statement.BindInt64(1, keyId);
    statement.BindUnits(2, FoldRegistryName(name));
    std::int64_t capacity = data ? static_cast<std::int64_t>(*size) : -1;
    statement.BindInt64(3, capacity);
    int result = statement.Step();
    if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);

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
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteTransaction transaction(statements, SqliteTransaction::Kind::Write);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t keyId = 0;
    std::int64_t change = 0;
    LONG error = ValueKeyId(statements, key, &keyId);
    if (error == ERROR_SUCCESS) error = NextChange(statements, &change);
    if (error != ERROR_SUCCESS) return error;

    SqliteStatement statement(
        statements,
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
    error = LogValueChange(statements, key, name, change, &type, data, size);
    if (error != ERROR_SUCCESS) return error;
    result = transaction.Commit();
    return Win32ErrorFromSqlite(result);
  });
}

LONG RegistryStore::DeleteValue(const RegistryKeyPath& key, std::u16string_view name) {
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteTransaction transaction(statements, SqliteTransaction::Kind::Write);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    std::int64_t keyId = 0;
    LONG error = ValueKeyId(statements, key, &keyId);
    if (error != ERROR_SUCCESS) return error;

    SqliteStatement statement(statements, "DELETE FROM key_values WHERE key_id = ?1 AND folded = ?2");
    statement.BindInt64(1, keyId);
    statement.BindUnits(2, FoldRegistryName(name));
    int result = statement.Step();
    if (result != SQLITE_DONE) return Win32ErrorFromSqlite(result);
    if (sqlite3_changes(statements.Connection()) == 0) return ERROR_FILE_NOT_FOUND;
    std::int64_t change = 0;
    error = NextChange(statements, &change);
    if (error == ERROR_SUCCESS) error = LogValueChange(statements, key, name, change, nullptr, nullptr, 0);
    if (error != ERROR_SUCCESS) return error;
    result = transaction.Commit();
    return Win32ErrorFromSqlite(result);
  });
}

LONG RegistryStore::ValueSequence(const RegistryKeyPath& key, std::u16string_view name,
                                  std::uint64_t* sequence) {
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteTransaction transaction(statements, SqliteTransaction::Kind::Read);
    if (transaction.BeginResult() != SQLITE_OK)
      return Win32ErrorFromSqlite(transaction.BeginResult());
    *sequence = 0;
    std::int64_t keyId = 0;
    LONG error = FindKeyId(statements, key, key.Depth(), &keyId);
    if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) return error;
    SqliteStatement statement(statements, "SELECT sequence FROM key_values WHERE key_id = ?1 AND folded = ?2");
    statement.BindInt64(1, keyId);
    statement.BindUnits(2, FoldRegistryName(name));
    int result = statement.Step();
    if (result == SQLITE_DONE) return ERROR_SUCCESS;
    if (result != SQLITE_ROW) return Win32ErrorFromSqlite(result);
    *sequence = static_cast<std::uint64_t>(statement.ColumnInt64(0));
    return ERROR_SUCCESS;
  });
}

LONG RegistryStore::LatestChange(std::uint64_t* change) {
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteStatement statement(statements, "SELECT value FROM counters WHERE name = 'change'");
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
  return Run([&](SqliteStatementCache& statements) -> LONG {
    SqliteStatement statement(
        statements,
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
