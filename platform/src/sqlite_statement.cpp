#include "sqlite_statement.h"

#include <cstring>

namespace platform {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  Keep(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::Keep(int result) {
  if (error_ == SQLITE_OK && result != SQLITE_OK) error_ = result;
}

void SqliteStatement::BindInt64(int index, std::int64_t value) {
  if (statement_) Keep(sqlite3_bind_int64(statement_, index, value));
}

void SqliteStatement::BindBlob(int index, const void* data, std::size_t size) {
  if (!statement_) return;
  if (size == 0) {
    Keep(sqlite3_bind_zeroblob(statement_, index, 0));
  } else {
    Keep(sqlite3_bind_blob64(statement_, index, data, size, SQLITE_TRANSIENT));
  }
}

void SqliteStatement::BindUnits(int index, std::u16string_view text) {
  BindBlob(index, text.data(), text.size() * sizeof(char16_t));
}

void SqliteStatement::BindText16(int index, std::u16string_view text) {
  if (!statement_) return;
  Keep(sqlite3_bind_text64(statement_, index,
                           reinterpret_cast<const char*>(text.empty() ? u"" : text.data()),
                           text.size() * sizeof(char16_t), SQLITE_TRANSIENT, SQLITE_UTF16));
}

int SqliteStatement::Step() {
  if (error_ != SQLITE_OK) return error_;
  int result = sqlite3_step(statement_);
  if (result != SQLITE_ROW && result != SQLITE_DONE) error_ = result;
  return result;
}

void SqliteStatement::Reset() {
  if (!statement_) return;
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

const void* SqliteStatement::ColumnBlob(int column) const {
  return sqlite3_column_blob(statement_, column);
}

int SqliteStatement::ColumnBytes(int column) const {
  return sqlite3_column_bytes(statement_, column);
}

namespace {

// The units are copied byte by byte: SQLite's pointer into a page need not be
// aligned for them.
std::u16string UnitsAt(const void* bytes, int size) {
  std::u16string units(bytes ? static_cast<std::size_t>(size) / sizeof(char16_t) : 0, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * sizeof(char16_t));
  return units;
}

}  // namespace

std::u16string SqliteStatement::ColumnUnits(int column) const {
  const void* bytes = sqlite3_column_blob(statement_, column);
  return UnitsAt(bytes, sqlite3_column_bytes(statement_, column));
}

std::u16string SqliteStatement::ColumnText16(int column) const {
  const void* bytes = sqlite3_column_text16(statement_, column);
  return UnitsAt(bytes, sqlite3_column_bytes16(statement_, column));
}

bool SqliteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int SqliteExecute(sqlite3* db, const char* sql) {
  SqliteStatement statement(db, sql);
  int result = statement.Step();
  return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result;
}

SqliteTransaction::SqliteTransaction(sqlite3* db, Kind kind)
    : db_(db),
      begin_(SqliteExecute(db, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN")),
      open_(begin_ == SQLITE_OK) {}

SqliteTransaction::~SqliteTransaction() {
  if (open_) SqliteExecute(db_, "ROLLBACK");
}

int SqliteTransaction::Commit() {
  int result = SqliteExecute(db_, "COMMIT");
  // A failed COMMIT leaves the transaction open; the destructor rolls it back.
  if (result == SQLITE_OK) open_ = false;
  return result;
}

}  // namespace platform
