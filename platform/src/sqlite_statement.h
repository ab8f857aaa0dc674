// Small RAII helpers over the SQLite C interface: a prepared statement whose
// bind errors are kept and reported by Step, and a transaction that rolls back
// unless committed. Both take their statements from the connection's cache.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sqlite_statement_cache.h"

namespace platform {

class SqliteStatement {
 public:
  // The cached statement of `sql`, or a statement of its own while that one is in use.
  SqliteStatement(SqliteStatementCache& statements, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void BindInt64(int index, std::int64_t value);
  // An empty block binds an empty blob, never NULL.
  void BindBlob(int index, const void* data, std::size_t size);
  // UTF-16 text, bound as the raw units of a blob: exact for any unit sequence.
  void BindUnits(int index, std::u16string_view text);
  void BindText16(int index, std::u16string_view text);

  // SQLITE_ROW, SQLITE_DONE, or the first error of preparing, binding or stepping.
  int Step();
  // Ready to be bound and stepped again; an error kept so far stays.
  void Reset();

  std::int64_t ColumnInt64(int column) const;
  const void* ColumnBlob(int column) const;
  int ColumnBytes(int column) const;
  // A blob of UTF-16 units (as BindUnits binds them), or text read as UTF-16.
  std::u16string ColumnUnits(int column) const;
  std::u16string ColumnText16(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  void Keep(int result);

  sqlite3_stmt* m_statement = nullptr;
  SqliteStatementCache::Entry* m_cached = nullptr;  // null: m_statement is finalized at the end
  int m_error = SQLITE_OK;
};

// Runs one statement without parameters or result rows.
int SqliteExecute(SqliteStatementCache& statements, const char* sql);

class SqliteTransaction {
 public:
  enum class Kind { Read, Write };
  // A write transaction takes the write lock at once (BEGIN IMMEDIATE), so two
  // writers wait for each other through the busy timeout instead of deadlocking
  // on a lock upgrade.
  SqliteTransaction(SqliteStatementCache& statements, Kind kind);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  int BeginResult() const { return m_begin; }
  int Commit();

 private:
  SqliteStatementCache& m_statements;
  int m_begin;
  bool m_open;
};

}  // namespace platform
