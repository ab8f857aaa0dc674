// A registry database of the earlier layouts, which named every key by its whole
// path, is carried over when it is first opened: its keys and values stay, and keys
// are made below them as below any other.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/root.h"
#include "support/temp_root.h"

namespace {

using RegistryLayoutTest = TempRootTest;

// The tables of the first layout; the second added the value log.
constexpr const char* kFirstLayout[] = {
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, root INTEGER NOT NULL, folded BLOB NOT NULL,"
    " name TEXT NOT NULL, UNIQUE(root, folded)) STRICT",
    "CREATE TABLE key_values(key_id INTEGER NOT NULL REFERENCES keys(id), folded BLOB NOT NULL,"
    " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, sequence INTEGER NOT NULL,"
    " PRIMARY KEY(key_id, folded)) STRICT, WITHOUT ROWID",
    "CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT, WITHOUT ROWID",
    "INSERT INTO counters VALUES('change', 2)",
    "INSERT INTO keys(root, folded, name) VALUES(0, x'', ''), (1, x'', ''), (2, x'', ''), (3, x'', '')",
};
// Run only for version 2. Unlike in key_values, type and data may be null here.
constexpr const char* kValueLog =
    "CREATE TABLE value_log(change INTEGER PRIMARY KEY, root INTEGER NOT NULL,"
    " key_folded BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER, data BLOB) STRICT";

struct OldKey {
  // Stored in the root column and used as an index into last[4], so it must be 0 to 3. The tests
  // read root 1 back through HKEY_CURRENT_USER and root 2 through HKEY_LOCAL_MACHINE.
  int root;
  std::u16string spelled;  // the whole path
};

// Writes rows of the earlier layouts straight through SQLite, without the registry functions under
// test. It owns the connection and closes it when destroyed.
class OldDatabase {
 public:
  explicit OldDatabase(const std::string& file) { sqlite3_open(file.c_str(), &db_); }
  ~OldDatabase() { sqlite3_close(db_); }

  void Execute(const std::string& sql) {
    // ASSERT needs a function returning void and leaves only this one, so the caller goes on after
    // a failure. AddKey returns an id and therefore uses EXPECT.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }

  // The key's id.
  sqlite3_int64 AddKey(const OldKey& key) {
    // Folds ASCII capitals only, over the whole path: "Software\ZAV" is stored as "software\zav"
    // beside its original spelling.
    std::u16string folded = key.spelled;
    for (char16_t& unit : folded) {
      if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO keys(root, folded, name) VALUES(?1, ?2, ?3)", -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, key.root);
    // SQLite takes the length in bytes, so UTF-16 units count double: "Software" is 16 bytes.
    // SQLITE_TRANSIENT makes it copy the data.
    sqlite3_bind_blob(statement, 2, folded.data(), static_cast<int>(folded.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_text16(statement, 3, key.spelled.data(), static_cast<int>(key.spelled.size() * 2),
                        SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    // An INTEGER PRIMARY KEY is the rowid itself, so this is the new key's id.
    return sqlite3_last_insert_rowid(db_);
  }

  // The name goes unchanged into the folded column as well, so callers must pass it in lower case.
  void AddDword(sqlite3_int64 keyId, std::u16string name, DWORD value, int sequence) {
    sqlite3_stmt* statement = nullptr;
    // The literal 4 is the type REG_DWORD; the data are the value's bytes in the machine's own
    // order.
    sqlite3_prepare_v2(db_, "INSERT INTO key_values VALUES(?1, ?2, ?3, 4, ?4, ?5)", -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, keyId);
    sqlite3_bind_blob(statement, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_text16(statement, 3, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_blob(statement, 4, &value, sizeof value, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 5, sequence);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Writes a database of `version` holding `keys`; the last key of each root gets the
// value "flag" = 10 + its root.
void WriteOldDatabase(const std::string& file, int version, const std::vector<OldKey>& keys) {
  // Closed on return, so the file is complete before the registry opens it.
  OldDatabase db(file);
  for (const char* sql : kFirstLayout) db.Execute(sql);
  if (version == 2) db.Execute(kValueLog);
  db.Execute("PRAGMA user_version = " + std::to_string(version));
  // Zero means that the root was given no key. The four root rows take the first ids, so no added
  // key has id 0.
  sqlite3_int64 last[4] = {};
  for (const OldKey& key : keys) last[key.root] = db.AddKey(key);
  for (int root = 0; root < 4; ++root) {
    if (last[root]) db.AddDword(last[root], u"flag", static_cast<DWORD>(10 + root), root + 1);
  }
}

TEST_F(RegistryLayoutTest, KeysAndValuesOfEitherEarlierLayoutStay) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    // A root of its own: the store opens that root's database afresh.
    const std::string root = RootPath() + "/layout" + std::to_string(version);
    std::filesystem::create_directories(root);
    platform::SetRootDirectory(root);
    // Must come before the first registry call on this root. "flag" becomes 12 on ZAVAlbum, the
    // last key of root 2, and 11 on Software of root 1.
    WriteOldDatabase(root + "/registry.sqlite3", version,
                     {{2, u"Software"}, {2, u"Software\\ZAV"}, {2, u"Software\\ZAV\\ZAVAlbum"}, {1, u"Software"}});

    DWORD data = 0;
    // Spelled in another case than stored, so this also shows that the folded names still match.
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zav\\ZAVAlbum", u"flag", &data), S_OK);
    EXPECT_EQ(data, 12u);
    EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, u"Software", u"flag", &data), S_OK);
    EXPECT_EQ(data, 11u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only the other root has this path; a carry-over that mixed up the roots would find it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZAV", 0, 0, &key), ERROR_FILE_NOT_FOUND);

    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", 0, nullptr, 0, 0, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Creating a carried-over key must open it; a new key here would mean that the old one was not
    // found by its path.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\New", u"flag", 3), S_OK);
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\New", u"flag", &data), S_OK);
    EXPECT_EQ(data, 3u);
    // Adding a sibling must leave the old value in place.
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"flag", &data), S_OK);
    EXPECT_EQ(data, 12u);
  }
}

TEST_F(RegistryLayoutTest, AnEarlierDatabaseWithAKeyMissingItsParentIsDamaged) {
  // There is no row for "Software", the parent of the only key. The open must then report a
  // damaged database, not merely a missing key, and leave the handle null.
  WriteOldDatabase(RootPath() + "/registry.sqlite3", 2, {{2, u"Software\\ZAV"}});
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &key), ERROR_BADDB);
  EXPECT_EQ(key, nullptr);
}

}  // namespace
