#include "sqlite_statement_cache.h"

namespace platform {

SqliteStatementCache::~SqliteStatementCache() { Clear(); }

SqliteStatementCache::Entry* SqliteStatementCache::Lend(const char* sql, int* result) {
  *result = SQLITE_OK;
  Entry& entry = m_entries[sql];
  if (entry.lent) return nullptr;
  if (!entry.statement) {
    *result = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &entry.statement, nullptr);
    if (*result != SQLITE_OK) {
      // Not kept: a statement that failed to compile is compiled again next time.
      sqlite3_finalize(entry.statement);
      m_entries.erase(sql);
      return nullptr;
    }
  }
  entry.lent = true;
  return &entry;
}

void SqliteStatementCache::Return(Entry* entry) {
  sqlite3_reset(entry->statement);
  sqlite3_clear_bindings(entry->statement);
  entry->lent = false;
}

void SqliteStatementCache::Clear() {
  for (auto& [sql, entry] : m_entries) sqlite3_finalize(entry.statement);
  m_entries.clear();
}

void SqliteStatementCache::Abandon() {
  // The map's memory is the child's own copy; only the statements stay untouched.
  for (auto& [sql, entry] : m_entries) entry.statement = nullptr;
  m_entries.clear();
}

}  // namespace platform
