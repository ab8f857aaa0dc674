// The prepared statements of one SQLite connection, kept for reuse: each SQL text
// is compiled once per connection instead of at every call. A statement is lent to
// one user at a time and comes back reset, with its parameters cleared.
#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_map>

namespace platform {

class SqliteStatementCache {
 public:
  // One lent statement; `lent` is false while it is in the cache.
  struct Entry {
    sqlite3_stmt* statement = nullptr;
    bool lent = false;
  };

  explicit SqliteStatementCache(sqlite3* db) : m_db(db) {}
  // Finalizes every statement; the connection itself is its owner's to close.
  ~SqliteStatementCache();
  SqliteStatementCache(const SqliteStatementCache&) = delete;
  SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

  sqlite3* Connection() const { return m_db; }

  // The statement of `sql`, prepared on first use, lent until Return. Null with
  // *result set when it cannot be prepared, and null with SQLITE_OK when the
  // statement is lent already: the caller then prepares a copy of its own.
  Entry* Lend(const char* sql, int* result);
  static void Return(Entry* entry);

  // Finalizes every statement now, before the connection is closed.
  void Clear();
  // Forgets every statement without finalizing it: a forked child must not touch
  // the statements of a connection that its parent still uses.
  void Abandon();

 private:
  sqlite3* m_db;
  std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace platform
