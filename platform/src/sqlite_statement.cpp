/*
 * Carries one SQL statement from the cache through binding, stepping and reading columns, and
 * builds transactions from statements run the same way. Results of preparing and binding are
 * gathered in one error field, so callers can bind without checks and look only at what stepping
 * returns. Statements and transactions use the cache until they are destroyed, so it must outlive
 * both.
 */
#include "sqlite_statement.h"

#include <cstring>

namespace platform {

SqliteStatement::SqliteStatement(SqliteStatementCache& statements, const char* sql) {
  int result = SQLITE_OK;
  m_cached = statements.Lend(sql, &result);
  // A null entry with SQLITE_OK means the cached statement is lent out, so a private one is
  // compiled. A null entry with an error leaves m_statement null: the binds then do nothing and
  // Step returns that error.
  if (m_cached)
    m_statement = m_cached->statement;
  else if (result == SQLITE_OK)
    result = sqlite3_prepare_v2(statements.Connection(), sql, -1, &m_statement, nullptr);
  Keep(result);
}

SqliteStatement::~SqliteStatement() {
  if (m_cached)
    SqliteStatementCache::Return(m_cached);
  else
    sqlite3_finalize(m_statement);
}

void SqliteStatement::Keep(int result) {
  // The first error wins, so a later failure that merely follows from it cannot hide the cause.
  if (m_error == SQLITE_OK && result != SQLITE_OK) m_error = result;
}

void SqliteStatement::BindInt64(int index, std::int64_t value) {
  if (m_statement) Keep(sqlite3_bind_int64(m_statement, index, value));
}

void SqliteStatement::BindBlob(int index, const void* data, std::size_t size) {
  if (!m_statement) return;
  // An empty view may carry a null pointer, which sqlite3_bind_blob64 would bind as NULL.
  if (size == 0) {
    Keep(sqlite3_bind_zeroblob(m_statement, index, 0));
  } else {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go before Step.
    Keep(sqlite3_bind_blob64(m_statement, index, data, size, SQLITE_TRANSIENT));
  }
}

void SqliteStatement::BindUnits(int index, std::u16string_view text) {
  BindBlob(index, text.data(), text.size() * sizeof(char16_t));
}

void SqliteStatement::BindText16(int index, std::u16string_view text) {
  if (!m_statement) return;
  // The length is in bytes: three units are passed as 6. The u"" literal keeps empty text from
  // becoming NULL.
  Keep(sqlite3_bind_text64(m_statement, index,
                           reinterpret_cast<const char*>(text.empty() ? u"" : text.data()),
                           text.size() * sizeof(char16_t), SQLITE_TRANSIENT, SQLITE_UTF16));
}

int SqliteStatement::Step() {
  if (m_error != SQLITE_OK) return m_error;
  int result = sqlite3_step(m_statement);
  if (result != SQLITE_ROW && result != SQLITE_DONE) m_error = result;
  return result;
}

void SqliteStatement::Reset() {
  if (!m_statement) return;
  sqlite3_reset(m_statement);
  sqlite3_clear_bindings(m_statement);
}

std::int64_t SqliteStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(m_statement, column);
}

// The pointer holds only until the next Step, Reset or destruction.
const void* SqliteStatement::ColumnBlob(int column) const {
  return sqlite3_column_blob(m_statement, column);
}

int SqliteStatement::ColumnBytes(int column) const {
  return sqlite3_column_bytes(m_statement, column);
}

namespace {

// The units are copied byte by byte: SQLite's pointer into a page need not be
// aligned for them.
std::u16string UnitsAt(const void* bytes, int size) {
  // A NULL column gives an empty string, and an odd last byte is dropped: 5 bytes make 2 units.
  std::u16string units(bytes ? static_cast<std::size_t>(size) / sizeof(char16_t) : 0, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * sizeof(char16_t));
  return units;
}

}  // namespace

std::u16string SqliteStatement::ColumnUnits(int column) const {
  const void* bytes = sqlite3_column_blob(m_statement, column);
  return UnitsAt(bytes, sqlite3_column_bytes(m_statement, column));
}

std::u16string SqliteStatement::ColumnText16(int column) const {
  // Fetching the text first converts it to UTF-16, so the byte count that follows measures the
  // converted form.
  const void* bytes = sqlite3_column_text16(m_statement, column);
  return UnitsAt(bytes, sqlite3_column_bytes16(m_statement, column));
}

bool SqliteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int SqliteExecute(SqliteStatementCache& statements, const char* sql) {
  SqliteStatement statement(statements, sql);
  int result = statement.Step();
  return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result;
}

SqliteTransaction::SqliteTransaction(SqliteStatementCache& statements, Kind kind)
    : m_statements(statements),
      m_begin(SqliteExecute(statements, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN")),
      m_open(m_begin == SQLITE_OK) {}

SqliteTransaction::~SqliteTransaction() {
  // After a failed BEGIN, such as one inside another transaction, m_open is false and the outer
  // transaction is not rolled back here.
  if (m_open) SqliteExecute(m_statements, "ROLLBACK");
}

int SqliteTransaction::Commit() {
  int result = SqliteExecute(m_statements, "COMMIT");
  // A failed COMMIT leaves the transaction open; the destructor rolls it back.
  if (result == SQLITE_OK) m_open = false;
  return result;
}

}  // namespace platform
