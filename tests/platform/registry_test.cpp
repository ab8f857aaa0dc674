// The registry's key and value functions and the shell library's DWORD helpers
// within one process.
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/handles.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/wide.h"
#include "support/temp_root.h"

namespace {

// The DWORD helpers return HRESULTs while the Reg functions return plain codes, so the same
// failure is compared in two forms: 2 there and 0x80070002 here.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);  // ERROR_FILE_NOT_FOUND wrapped

// An open key, closed at the end of the scope.
class Key {
 public:
  Key() = default;
  // A key that was never opened, or whose open failed, stays null and is not closed. Copying is
  // deleted because two copies would close one handle twice.
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Overwrites the held handle without closing it, so a Key may receive at most one successful
  // open. The tests reuse one only for calls that are expected to fail.
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Copies the memory as it lies, so numbers appear in the machine's byte order: a DWORD of 5
// becomes 05 00 00 00 on a little-endian machine.
std::vector<BYTE> Bytes(const void* data, std::size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(bytes, bytes + size);
}

// Converts a count of UTF-16 units into bytes. The view's explicit length decides what is stored,
// terminators included: u"5\0" with length 2 gives the four bytes 35 00 00 00.
std::vector<BYTE> TextBytes(std::u16string_view text) {
  return Bytes(text.data(), text.size() * sizeof(char16_t));
}

// The result is returned and not asserted, so that the same helper serves calls that must fail.
// Callers that don't care whether the key is new leave the disposition null.
LONG Create(HKEY root, LPCWSTR subKey, Key* key, DWORD* disposition = nullptr) {
  return RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, key->Out(),
                         disposition);
}

// For an empty vector the pointer may be null and the size is 0, which has to be accepted as a
// value without data. A null pointer with a size of 4 is an error, as
// BadArgumentsFailWithTheirCode checks.
LONG SetValue(HKEY key, LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

LONG SetDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof(value));
}

// The starting type equals none of the types stored by these tests, so a query that succeeds
// without setting the type fails the comparison.
struct StoredValue {
  LONG result = ERROR_SUCCESS;
  DWORD type = 0xDEADu;
  std::vector<BYTE> data;
};

// Asks twice: the first call passes no buffer and learns only the size, the second fills a buffer
// of that size. If the first call fails, its code is returned with no data.
StoredValue Query(HKEY key, LPCWSTR name) {
  StoredValue value;
  DWORD size = 0;
  value.result = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
  if (value.result != ERROR_SUCCESS) return value;
  value.data.resize(size);
  value.result = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
  // The second call reports how many bytes it wrote, and the vector is cut to that number.
  value.data.resize(size);
  return value;
}

// A failed open and a failed query are both reported in the result field. The key is closed on
// return, after Query has copied the bytes out.
StoredValue QueryAt(HKEY root, LPCWSTR subKey, LPCWSTR name) {
  Key key;
  StoredValue value;
  value.result = RegOpenKeyExW(root, subKey, 0, KEY_READ, key.Out());
  return value.result == ERROR_SUCCESS ? Query(key.Get(), name) : value;
}

using RegistryTest = TempRootTest;

TEST_F(RegistryTest, CreateTellsNewKeyFromExistingOne) {
  Key first, second, parent, again;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\DebLogger", &first, &disposition),
            ERROR_SUCCESS);
  EXPECT_NE(first.Get(), nullptr);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

  // The same variable still holds REG_CREATED_NEW_KEY here, so the check below passes only if this
  // call writes the disposition anew.
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\DebLogger", &second, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  // The parent was made on the way and is an existing key now.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\", 0, 0, parent.Out()),
            ERROR_SUCCESS);
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV", &again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegistryTest, OpeningMissingKeyFailsWithNullResult) {
  // Starts with a handle that is not null, so that the check below proves the failed open cleared
  // it.
  HKEY key = HKEY_USERS;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\", 0, 0, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // The code is not only returned but also left as the thread's last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, SubkeysResolveBelowAnOpenKey) {
  Key zav, debLogger, zone, absolute;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV", &zav), ERROR_SUCCESS);
  DWORD disposition = 0;
  ASSERT_EQ(Create(zav.Get(), u"DebLogger", &debLogger, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(Create(debLogger.Get(), u"Zone", &zone), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(zone.Get(), u"OutputEnable", 1), ERROR_SUCCESS);

  // Reads by the full path from the root what was written through three nested handles, which
  // shows that both ways lead to the same key.
  StoredValue value =
      QueryAt(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\DebLogger\\Zone", u"OutputEnable");
  ASSERT_EQ(value.result, ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_DWORD);

  // An empty or null subkey opens the key itself again.
  ASSERT_EQ(RegOpenKeyExW(zone.Get(), nullptr, 0, 0, absolute.Out()), ERROR_SUCCESS);
  EXPECT_EQ(Query(absolute.Get(), u"OutputEnable").result, ERROR_SUCCESS);
}

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndOuterBackslashes) {
  Key original;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", &original), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(original.Get(), u"tickcount", 7), ERROR_SUCCESS);

  // Each spelling differs from the created path in case, in one leading or trailing backslash, or
  // in both. Doubled backslashes are another matter and are refused, see
  // BadArgumentsFailWithTheirCode.
  for (LPCWSTR spelling : {u"\\Software\\ZAV\\ZAVAlbum", u"SOFTWARE\\zav\\zavalbum",
                           u"software\\ZAV\\ZAVALBUM\\", u"\\SOFTWARE\\Zav\\ZavAlbum\\"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(spelling));
    Key key;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, spelling, &key, &disposition), ERROR_SUCCESS);
    // An existing key here means that the spelling did not create a second key beside the
    // original.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD data = 0;
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, spelling, u"tickcount", &data), S_OK);
    EXPECT_EQ(data, 7u);
  }
}

TEST_F(RegistryTest, ValueNamesIgnoreCase) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key.Get(), u"Photo_Radov_On", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key.Get(), u"PHOTO_RADOV_ON", 0), ERROR_SUCCESS);  // the same value

  // A third spelling must find the value. Its data is zero, from the second write; if case
  // mattered, the 1 of the first write would still be stored under its own name.
  StoredValue value = Query(key.Get(), u"photo_radov_on");
  ASSERT_EQ(value.result, ERROR_SUCCESS);
  EXPECT_EQ(value.data, Bytes("\0\0\0\0", 4));
}

TEST_F(RegistryTest, RootsHoldSeparateKeys) {
  Key user;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\ZAV", &user), ERROR_SUCCESS);
  Key machine;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV", 0, 0, machine.Out()),
            ERROR_FILE_NOT_FOUND);

  // Each root gets its own number under the same path and name, 10 to 13. All are written before
  // the first is read, so roots sharing one store would all read back 13.
  const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
  for (DWORD i = 0; i < 4; ++i) {
    EXPECT_EQ(RegistrySetDWORD(roots[i], u"Software\\ZAV\\ZAVAlbum", u"flag", 10 + i), S_OK);
  }
  for (DWORD i = 0; i < 4; ++i) {
    DWORD data = 0;
    EXPECT_EQ(RegistryGetDWORD(roots[i], u"Software\\ZAV\\ZAVAlbum", u"flag", &data), S_OK);
    EXPECT_EQ(data, 10 + i);
  }
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
  const DWORD dword = 0x12345678u;
  const BYTE binary[] = {0x00, 0xFF, 0x00, 0x7F, 0x80};
  const unsigned long long qword = 0x0102030405060708ull;
  struct Case {
    LPCWSTR name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The text lengths count the terminators, since the store must return exactly the bytes it was
  // given: "ZAV Album" is 9 units and one null, 10 in all or 20 bytes; the list is 3+1+3+1 and a
  // closing null, 9 units. The entry with the null name must stay at index 7, where the last check
  // looks for it.
  const Case cases[] = {
      {u"dword", REG_DWORD, Bytes(&dword, sizeof(dword))},
      {u"text", REG_SZ, TextBytes(std::u16string_view(u"ZAV Album\0", 10))},
      {u"list", REG_MULTI_SZ, TextBytes(std::u16string_view(u"one\0two\0\0", 9))},
      {u"binary", REG_BINARY, Bytes(binary, sizeof(binary))},
      {u"empty", REG_BINARY, {}},
      {u"none", REG_NONE, {}},
      {u"other type", 11, Bytes(&qword, sizeof(qword))},
      {nullptr, REG_SZ, TextBytes(std::u16string_view(u"default\0", 8))},
  };
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Types", &key), ERROR_SUCCESS);
  // All values are written before any is read, so each one must also survive the writes to its
  // neighbours.
  for (const Case& c : cases) ASSERT_EQ(SetValue(key.Get(), c.name, c.type, c.data), ERROR_SUCCESS);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    StoredValue value = Query(key.Get(), c.name);
    ASSERT_EQ(value.result, ERROR_SUCCESS);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, c.data);
  }
  // The empty name is the same default value as the null one.
  EXPECT_EQ(Query(key.Get(), u"").data, cases[7].data);
}

TEST_F(RegistryTest, DwordHelperReadsOnlyFourByteDwords) {
  // The same number in 4, 8 and 2 bytes: the helper's answer can then depend only on the stored
  // type and size, not on the number.
  const DWORD four = 5;
  const unsigned long long eight = 5;
  const WORD two = 5;
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    HRESULT expected;
  };
  const Case cases[] = {
      {"REG_DWORD of 4 bytes", REG_DWORD, Bytes(&four, 4), S_OK},
      {"REG_DWORD of 2 bytes", REG_DWORD, Bytes(&two, 2), E_DATATYPE_MISMATCH},
      {"REG_DWORD of 8 bytes", REG_DWORD, Bytes(&eight, 8), E_DATATYPE_MISMATCH},
      {"REG_DWORD of 0 bytes", REG_DWORD, {}, E_DATATYPE_MISMATCH},
      {"string \"5\"", REG_SZ, TextBytes(std::u16string_view(u"5\0", 2)), E_DATATYPE_MISMATCH},
      {"REG_BINARY of 4 bytes", REG_BINARY, Bytes(&four, 4), E_DATATYPE_MISMATCH},
  };
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\DebLogger", &key), ERROR_SUCCESS);
  // Every case writes to the same value name, so each write must replace the type and the size of
  // the previous case as well as its bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetValue(key.Get(), u"OutputType", c.type, c.data), ERROR_SUCCESS);
    // The stored type and size stay visible to RegQueryValueExW, so a string
    // can be told from a DWORD.
    StoredValue stored = Query(key.Get(), u"OutputType");
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.data, c.data);

    // A recognisable start value: after E_DATATYPE_MISMATCH it must still be there, and after S_OK
    // it must have become 5.
    DWORD data = 0xCAFEu;
    EXPECT_EQ(
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV\\DebLogger", u"OutputType", &data),
        c.expected);
    EXPECT_EQ(data, c.expected == S_OK ? 5u : 0xCAFEu);
  }
}

TEST_F(RegistryTest, SmallBufferGetsMoreDataAndTheSizeNeeded) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Sizes", &key), ERROR_SUCCESS);
  const std::vector<BYTE> text = TextBytes(std::u16string_view(u"tickcount\0", 10));
  ASSERT_EQ(SetValue(key.Get(), u"name", REG_SZ, text), ERROR_SUCCESS);

  // Filled with a pattern so that even a partial copy by the failing call would show.
  std::vector<BYTE> buffer(text.size(), 0xAB);
  DWORD type = 0;
  // "tickcount" with its null is 10 units or 20 bytes; the call is offered 19, one too few.
  DWORD size = static_cast<DWORD>(text.size()) - 1;
  EXPECT_EQ(RegQueryValueExW(key.Get(), u"name", nullptr, &type, buffer.data(), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(buffer, std::vector<BYTE>(text.size(), 0xAB));  // left untouched

  // Without a buffer the call is a question about the size. It succeeds even with a size of 0 on
  // entry, where the call above with a short buffer got ERROR_MORE_DATA.
  size = 0;
  EXPECT_EQ(RegQueryValueExW(key.Get(), u"name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, text.size());

  // A buffer of exactly the needed size is enough.
  size = static_cast<DWORD>(buffer.size());
  EXPECT_EQ(RegQueryValueExW(key.Get(), u"name", nullptr, nullptr, buffer.data(), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(buffer, text);
}

TEST_F(RegistryTest, DeletedValueIsNotFound) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", &key), ERROR_SUCCESS);
  // The value is missing before the first write, so the same code after the deletion means that
  // nothing of it is left.
  EXPECT_EQ(Query(key.Get(), u"tx_update").result, ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetDword(key.Get(), u"tx_update", 3), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key.Get(), u"tickcount", 4), ERROR_SUCCESS);

  // Deletes by another spelling than the one used for writing, so deletion must ignore case as
  // lookup does.
  EXPECT_EQ(RegDeleteValueW(key.Get(), u"TX_UPDATE"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key.Get(), u"tx_update").result, ERROR_FILE_NOT_FOUND);
  // Deleting a missing value is an error of its own and not a silent success.
  EXPECT_EQ(RegDeleteValueW(key.Get(), u"tx_update"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(key.Get(), u"tickcount").result, ERROR_SUCCESS);  // its neighbour stays
}

TEST_F(RegistryTest, BadArgumentsFailWithTheirCode) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ZAV", &key), ERROR_SUCCESS);
  // Neither null, nor a root, nor a handle that any call returned.
  const HKEY bogus = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x12345670u));
  const BYTE data[4] = {};
  BYTE buffer[4];
  // Receives only failed opens and creates, so it has nothing to close at the end.
  Key unused;

  EXPECT_EQ(RegOpenKeyExW(bogus, u"Software", 0, 0, unused.Out()), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegSetValueExW(bogus, u"v", 0, REG_DWORD, data, 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  // The root and the path are valid here; the missing place for the new handle alone makes the
  // call fail.
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
      ERROR_INVALID_PARAMETER);
  // Two backslashes in a row enclose an empty component, which is refused instead of being
  // skipped.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\\\ZAV", 0, 0, unused.Out()),
            ERROR_INVALID_PARAMETER);
  // Only one leading backslash is ignored, so a second one leaves an empty first component.
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"\\\\Software", &unused), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key.Get(), u"v", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
  // The earlier writes to "v" were refused, so the value does not exist. The answer is still a bad
  // parameter and not a missing value: a buffer without a size is rejected first.
  EXPECT_EQ(RegQueryValueExW(key.Get(), u"v", nullptr, nullptr, buffer, nullptr),
            ERROR_INVALID_PARAMETER);
  // The helpers report a bad handle as E_INVALIDARG, not as a wrapped ERROR_INVALID_HANDLE like
  // the one behind the Reg functions.
  EXPECT_EQ(RegistryGetDWORD(bogus, nullptr, u"v", reinterpret_cast<DWORD*>(buffer)), E_INVALIDARG);
  EXPECT_EQ(RegistrySetDWORD(bogus, nullptr, u"v", 1), E_INVALIDARG);
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV", u"v", nullptr), E_INVALIDARG);
}

// `levels` components: `top`, then one-unit names.
std::u16string DeepPath(std::u16string_view top, std::size_t levels) {
  // The top component is level 1, which is why the loop starts at 1: three levels under "Deep"
  // give Deep\k\k. The one-unit names keep the path short while the depth grows.
  std::u16string path(top);
  for (std::size_t level = 1; level < levels; ++level) path += u"\\k";
  return path;
}

struct KeyLimitCase {
  const char* what;
  std::u16string_view top;  // the first level, new in each case
  std::u16string subKey;
  // The code expected from the key functions. What the DWORD helpers should return is derived from
  // it in the loop.
  LONG result;
};

// Windows' limits: a key name (one component) of at most 255 characters, and a tree
// at most 512 levels deep. A path beyond either is refused as a bad parameter by the
// key functions and by the DWORD helpers, and nothing of it is made.
TEST_F(RegistryTest, KeyNamesAndDepthsBeyondWindowsLimitsAreRefused) {
  // The cases come in pairs, the last accepted size and the first refused one. In the name cases
  // the path has only two levels, so the length of the second component decides.
  const KeyLimitCase cases[] = {
      {"a 255-character name", u"Long", u"Long\\" + std::u16string(255, u'n'), ERROR_SUCCESS},
      {"a 256-character name", u"TooLong", u"TooLong\\" + std::u16string(256, u'n'), ERROR_INVALID_PARAMETER},
      {"512 levels", u"Deep", DeepPath(u"Deep", 512), ERROR_SUCCESS},
      {"513 levels", u"TooDeep", DeepPath(u"TooDeep", 513), ERROR_INVALID_PARAMETER},
  };
  for (const KeyLimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const bool taken = c.result == ERROR_SUCCESS;
    Key created, opened;
    // The key functions work below HKEY_CURRENT_USER and the helpers below HKEY_LOCAL_MACHINE, so
    // each side has to make the path itself and cannot find it made by the other.
    EXPECT_EQ(Create(HKEY_CURRENT_USER, c.subKey.c_str(), &created), c.result);
    EXPECT_EQ(created.Get() != nullptr, taken);
    // The key was not made in the refused cases, yet the open reports a bad parameter and not a
    // missing key, so the limits take precedence over the lookup.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, c.subKey.c_str(), 0, 0, opened.Out()), c.result);
    // 0x80070057 is E_INVALIDARG, the wrapped form of ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, c.subKey.c_str(), u"v", 5),
              taken ? S_OK : static_cast<HRESULT>(0x80070057u));
    DWORD data = 0;
    EXPECT_EQ(SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, c.subKey.c_str(), u"v", &data)), taken);
    EXPECT_EQ(data, taken ? 5u : 0u);
    const std::u16string topPath(c.top);
    // A refused path must not leave even its first level behind, in either root. This check needs
    // a top name that no other case uses.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      Key top;
      EXPECT_EQ(RegOpenKeyExW(root, topPath.c_str(), 0, 0, top.Out()), taken ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    }
  }

  // The depth counts from the root, also below an open key.
  Key deep, below, tooDeep;
  // 500 levels exist below the root. Adding 12 reaches 512 and is allowed; adding 13 makes 513 and
  // is refused, although a relative path of 13 levels is short by itself.
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, DeepPath(u"Open", 500).c_str(), &deep), ERROR_SUCCESS);
  EXPECT_EQ(Create(deep.Get(), DeepPath(u"k", 12).c_str(), &below), ERROR_SUCCESS);
  EXPECT_EQ(Create(deep.Get(), DeepPath(u"k", 13).c_str(), &tooDeep), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(RegistryTest, ClosedKeyIsNoLongerValidButRootsStayOpen) {
  // A raw handle instead of a Key, because the test closes it itself and the destructor would
  // close it once more.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV", 0, nullptr, 0, 0, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The handle is forgotten by the first close, so a second close and a later write are both
  // recognised as errors.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(key, u"v", 1), ERROR_INVALID_HANDLE);

  // Closing a predefined root reports success but has no effect: the root still takes and returns
  // values. It also shows that values can sit directly on a root.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"v", 1), ERROR_SUCCESS);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"v").result, ERROR_SUCCESS);
}

TEST_F(RegistryTest, DwordHelpersWriteAndReadBack) {
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"photo_radov_on", 1),
            S_OK);
  StoredValue stored = QueryAt(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"photo_radov_on");
  ASSERT_EQ(stored.result, ERROR_SUCCESS);
  EXPECT_EQ(stored.type, REG_DWORD);
  // The number 1 as four little-endian bytes, lowest first.
  EXPECT_EQ(stored.data, Bytes("\1\0\0\0", 4));

  // Overwrites the 1 with all 32 bits set, which must come back unchanged.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"photo_radov_on",
                             0xFFFFFFFFu),
            S_OK);
  DWORD data = 0;
  // Reads with a leading backslash and other letter case, so the helper has to treat names as the
  // key functions do.
  EXPECT_EQ(
      RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\Software\\ZAV\\ZAVAlbum", u"Photo_Radov_On", &data),
      S_OK);
  EXPECT_EQ(data, 0xFFFFFFFFu);

  // A null subkey names the key itself.
  Key key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", 0, 0, key.Out()),
            ERROR_SUCCESS);
  ASSERT_EQ(RegistrySetDWORD(key.Get(), nullptr, u"tickcount", 42), S_OK);
  EXPECT_EQ(RegistryGetDWORD(key.Get(), nullptr, u"tickcount", &data), S_OK);
  EXPECT_EQ(data, 42u);

  // A string value is replaced by the DWORD.
  ASSERT_EQ(SetValue(key.Get(), u"mixed", REG_SZ, TextBytes(std::u16string_view(u"1\0", 2))),
            ERROR_SUCCESS);
  // The write must change the stored type too; otherwise the reader would refuse the value with
  // E_DATATYPE_MISMATCH.
  ASSERT_EQ(RegistrySetDWORD(key.Get(), nullptr, u"mixed", 2), S_OK);
  EXPECT_EQ(Query(key.Get(), u"mixed").type, REG_DWORD);
}

TEST_F(RegistryTest, DwordReaderLeavesDataAloneWhenNothingIsStored) {
  // Neither failure may touch this 1, so a caller can put its default here before reading.
  DWORD data = 1;
  EXPECT_EQ(
      RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\Camera", u"SensorType", &data),
      kNotFound);
  EXPECT_EQ(data, 1u);

  // Now the key exists but holds only another value. A missing key and a missing value give the
  // same code.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\Camera", u"Other", 0), S_OK);
  EXPECT_EQ(
      RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\Camera", u"SensorType", &data),
      kNotFound);
  EXPECT_EQ(data, 1u);
}

TEST_F(RegistryTest, StoreFollowsTheRootDirectory) {
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"tickcount", 9),
            S_OK);
  Key key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", 0, 0, key.Out()),
            ERROR_SUCCESS);

  // A sibling of the test's root and not a directory inside it, so the test removes it itself at
  // the end.
  std::string other = RootPath() + "-other";
  // Takes effect from the next registry call on; the process goes on running and the open key is
  // not closed.
  platform::SetRootDirectory(other);
  DWORD data = 0;
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"tickcount", &data),
            kNotFound);
  // The key opened in the first root does not exist in this one, and is not
  // brought back by creating below it.
  EXPECT_EQ(Query(key.Get(), u"tickcount").result, ERROR_KEY_DELETED);
  Key reopened, below;
  EXPECT_EQ(RegOpenKeyExW(key.Get(), nullptr, 0, 0, reopened.Out()), ERROR_KEY_DELETED);
  EXPECT_EQ(Create(key.Get(), u"Sub", &below), ERROR_KEY_DELETED);
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV", u"x", &data), kNotFound);
  // The store file appears in the new root although no value was written there.
  EXPECT_TRUE(std::filesystem::exists(other + "/registry.sqlite3"));

  // Back in the first root the old data is found again, and so is the key behind the handle opened
  // before the switch: ERROR_KEY_DELETED did not invalidate the handle for good.
  platform::SetRootDirectory(RootPath());
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"tickcount", &data),
            S_OK);
  EXPECT_EQ(data, 9u);
  EXPECT_EQ(Query(key.Get(), u"tickcount").result, ERROR_SUCCESS);
  std::filesystem::remove_all(other);
}

TEST_F(RegistryTest, DamagedDatabaseFailsCleanlyAndRecoversWhenReplaced) {
  const std::string file = RootPath() + "/registry.sqlite3";
  {
    // The block closes the stream, so the text is on disk before the first registry call opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 256; ++i) out << "not a registry database ";
  }
  Key key;
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ZAV", &key), ERROR_BADDB);
  // The failed create leaves the key null, so nothing is closed at the end.
  EXPECT_EQ(key.Get(), nullptr);
  DWORD data = 3;
  EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software", u"v", &data)));
  EXPECT_EQ(data, 3u);
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software", u"v", 1)));
  // A root needs no open call, but a write to it still reaches the database and gets the same
  // code.
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"v", 1), ERROR_BADDB);

  // With the damaged file gone, the next write starts a new store in the same process, so the
  // earlier failure is not remembered.
  std::filesystem::remove(file);
  EXPECT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software", u"v", 1), S_OK);
}

TEST_F(RegistryTest, DatabaseWithDamagedPagesFailsCleanly) {
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"tickcount", i),
              S_OK);
  }
  // Moving to another root closes the connection, which writes everything
  // into the database file.
  const std::string other = RootPath() + "-other";
  platform::SetRootDirectory(other);
  // A call after the switch makes the registry work in the other root before the first root's file
  // is altered.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software", u"v", 1), S_OK);

  // Every page after the first (the file header and the schema) is overwritten.
  const std::string file = RootPath() + "/registry.sqlite3";
  const auto size = std::filesystem::file_size(file);
  // Without this the subtraction below could wrap around to a huge unsigned length.
  ASSERT_GT(size, 4096u);
  {
    // Opening for input and output keeps the existing content; output alone would truncate the
    // file.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    // The first 4096 bytes stay intact, so the file still looks like a database from its header
    // and the damage is met only in the later pages.
    out.seekp(4096);
    out << std::string(size - 4096, 'Z');
  }
  platform::SetRootDirectory(RootPath());

  Key key;
  // Damage inside the file gives the same code as a file that is no database at all.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", 0, 0, key.Out()),
            ERROR_BADDB);
  DWORD data = 3;
  EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum",
                                      u"tickcount", &data)));
  EXPECT_EQ(data, 3u);
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum",
                                      u"tickcount", 1)));
  std::filesystem::remove_all(other);
}

TEST_F(RegistryTest, ThreadsWriteAtOnce) {
  constexpr int kThreads = 4;
  constexpr DWORD kWrites = 100;
  // One counter for each thread, so no lock is needed. The threads only count, and the assertions
  // stay in the main thread.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it. The counters are
    // captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([t, &failures] {
      const std::u16string own = u"writer" + std::u16string(1, static_cast<char16_t>(u'0' + t));
      for (DWORD i = 0; i < kWrites; ++i) {
        // Writes a value of its own, writer0 to writer3, and one that all threads compete for. A
        // round counts as one failure at most, since a failed first write skips the second.
        if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\Threads", own.c_str(), i) != S_OK ||
            RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\Threads", u"shared", i) != S_OK) {
          ++failures[t];
        }
      }
    });
  }
  // The counters and the stored values may be read only after all threads have ended.
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    const std::u16string own = u"writer" + std::u16string(1, static_cast<char16_t>(u'0' + t));
    DWORD data = 0;
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\Threads", own.c_str(), &data), S_OK);
    // Each thread writes 0 to 99 in order, so its own value must end at 99.
    EXPECT_EQ(data, kWrites - 1);
  }
}

}  // namespace
