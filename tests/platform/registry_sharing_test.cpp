// The registry shared by the processes of one root: values written by one
// process and read by another, writers of several processes at once, and the
// per-value change sequence that watchers poll.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_testing.h"
#include "support/child_process.h"
#include "support/temp_root.h"

namespace {

// Runs registry calls in forked children and in the parent to show that both work on one store,
// that writers racing each other succeed, and that a value's sequence moves when it is written. A
// child ends with an exit code, 0 for success, which the parent checks through ChildExitStatus
// before it reads what the child stored. Results that don't fit an exit code, such as how many
// keys a writer created, travel back as registry values.
std::u16string Numbered(std::u16string_view prefix, int number) {
  std::u16string text(prefix);
  for (char c : std::to_string(number)) text += static_cast<char16_t>(c);
  return text;
}

// The start value 0xFFFFFFFF is outside what the tests here expect, so a read that fails without
// touching data also misses the caller's comparison.
DWORD ReadDword(LPCWSTR subKey, LPCWSTR name) {
  DWORD data = 0xFFFFFFFFu;
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, subKey, name, &data), S_OK);
  return data;
}

// A missing key or value is no error here: the call still has to succeed, and the sequence is then
// 0.
std::uint64_t Sequence(LPCWSTR subKey, LPCWSTR name) {
  std::uint64_t sequence = 0;
  EXPECT_EQ(platform::testing::RegistryValueSequence(HKEY_LOCAL_MACHINE, subKey, name, &sequence), ERROR_SUCCESS);
  return sequence;
}

using RegistrySharingTest = TempRootTest;

TEST_F(RegistrySharingTest, ValueWrittenByOneProcessIsReadByAnother) {
  // The parent's connection is open before the fork; the child must use its own.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"photo_radov_on", 1),
            S_OK);

  // The exit code tells the failed step: 2 when the parent's value was not read, 3 when the answer
  // was not stored.
  pid_t child = RunInChild([] {
    DWORD data = 0;
    if (RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\Software\\ZAV\\ZAVAlbum", u"photo_radov_on",
                         &data) != S_OK ||
        data != 1) {
      return 2;
    }
    if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"\\Software\\ZAV\\ZAVAlbum", u"tickcount", 1234) !=
        S_OK) {
      return 3;
    }
    return 0;
  });
  ASSERT_EQ(ChildExitStatus(child), 0);

  EXPECT_EQ(ReadDword(u"Software\\ZAV\\ZAVAlbum", u"tickcount"), 1234u);
}

TEST_F(RegistrySharingTest, ProcessesWritingAtOnceAllSucceed) {
  constexpr int kChildren = 3;
  constexpr int kRounds = 150;
  int start[2];
  ASSERT_EQ(pipe(start), 0);

  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(RunInChild([c, &start] {
      // Every child waits until the parent closes the pipe, so they all start together.
      close(start[1]);
      char byte;
      // A read returns 0 only at end of file, once no process holds the write end any more. That
      // is why the child closes its inherited copy first; a copy kept open would leave the readers
      // blocked.
      if (read(start[0], &byte, 1) != 0) return 4;
      int failures = 0;
      int created = 0;
      const std::u16string own = Numbered(u"writer", c);
      for (int i = 0; i < kRounds; ++i) {
        const std::u16string keyName = Numbered(u"Software\\Race\\key", i);
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, 0, nullptr, &key,
                            &disposition) != ERROR_SUCCESS) {
          ++failures;
          continue;
        }
        // Racing writers ask for the same keys, but just one of them may be told that a key is
        // new. The counts are added up at the end.
        if (disposition == REG_CREATED_NEW_KEY) ++created;
        const DWORD by = static_cast<DWORD>(c);
        if (RegSetValueExW(key, u"by", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&by),
                           sizeof(by)) != ERROR_SUCCESS) {
          ++failures;
        }
        RegCloseKey(key);
        if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\Race", own.c_str(),
                             static_cast<DWORD>(i)) != S_OK ||
            RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\Race", u"shared", by) != S_OK) {
          ++failures;
        }
      }
      const std::u16string report = Numbered(u"created", c);
      if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, u"Software\\Race", report.c_str(),
                           static_cast<DWORD>(created)) != S_OK) {
        ++failures;
      }
      return failures == 0 ? 0 : 1;
    }));
  }
  close(start[0]);
  // Closing the write end releases the children, so it has to come before the waits below, which
  // would otherwise never end.
  close(start[1]);
  for (pid_t child : children) EXPECT_EQ(ChildExitStatus(child), 0);

  // Each key was created by exactly one of the writers.
  DWORD createdInAll = 0;
  for (int c = 0; c < kChildren; ++c) {
    // The shares vary from run to run, say 70, 50 and 30, but must add up to 150; one key reported
    // as new twice would make it 151.
    createdInAll += ReadDword(u"Software\\Race", Numbered(u"created", c).c_str());
    // No other child writes this value, so it holds its writer's last round, 149.
    EXPECT_EQ(ReadDword(u"Software\\Race", Numbered(u"writer", c).c_str()),
              static_cast<DWORD>(kRounds - 1));
  }
  EXPECT_EQ(createdInAll, static_cast<DWORD>(kRounds));
  EXPECT_LT(ReadDword(u"Software\\Race", u"shared"), static_cast<DWORD>(kChildren));
  EXPECT_LT(ReadDword(Numbered(u"Software\\Race\\key", kRounds - 1).c_str(), u"by"),
            static_cast<DWORD>(kChildren));
}

TEST_F(RegistrySharingTest, ChangeSequenceMovesWithEveryWriteOfTheValue) {
  const LPCWSTR album = u"\\Software\\ZAV\\ZAVAlbum";
  EXPECT_EQ(Sequence(album, u"tickcount"), 0u);  // no key yet

  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tickcount", 1), S_OK);
  const std::uint64_t first = Sequence(album, u"tickcount");
  EXPECT_GT(first, 0u);

  // Writing the same data again is a change too.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tickcount", 1), S_OK);
  const std::uint64_t second = Sequence(u"software\\zav\\zavalbum", u"TickCount");
  EXPECT_GT(second, first);

  // Another value's write leaves this one's sequence alone.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tx_update", 1), S_OK);
  EXPECT_EQ(Sequence(album, u"tickcount"), second);
  // Numbers are comparable between values: the first write of tx_update gets a higher one than the
  // earlier writes of tickcount.
  EXPECT_GT(Sequence(album, u"tx_update"), second);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, album, 0, 0, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(key, u"tickcount"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Sequence(album, u"tickcount"), 0u);

  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tickcount", 1), S_OK);
  // The recreated value does not start over: its number is above that of tx_update, hence above
  // second too, so a watcher that still remembers second sees a change.
  EXPECT_GT(Sequence(album, u"tickcount"), Sequence(album, u"tx_update"));
}

TEST_F(RegistrySharingTest, ChangeSequenceShowsAnotherProcessWrite) {
  const LPCWSTR album = u"\\Software\\ZAV\\ZAVAlbum";
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tx_update", 0), S_OK);
  const std::uint64_t before = Sequence(album, u"tx_update");

  pid_t child = RunInChild([album] {
    return RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tx_update", 5) == S_OK ? 0 : 1;
  });
  ASSERT_EQ(ChildExitStatus(child), 0);

  EXPECT_GT(Sequence(album, u"tx_update"), before);
  EXPECT_EQ(ReadDword(album, u"tx_update"), 5u);
}

TEST_F(RegistrySharingTest, WalStaysShortWhenEveryProcessWritesOnceAndNeverCloses) {
  // As the scanner does: each process adds one to a counter and ends without closing
  // its connection. Every process that opens the registry reads the whole WAL first,
  // so the WAL must be emptied into the database while it is still short.
  constexpr int kWriters = 100;
  const LPCWSTR album = u"\\Software\\ZAV\\ZAVAlbum";
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t child = RunInChild([album] {
      DWORD count = 0;
      RegistryGetDWORD(HKEY_LOCAL_MACHINE, album, u"tx_list_current", &count);
      return RegistrySetDWORD(HKEY_LOCAL_MACHINE, album, u"tx_list_current", count + 1) == S_OK ? 0 : 1;
    });
    ASSERT_EQ(ChildExitStatus(child), 0) << "writer " << writer;
  }
  EXPECT_EQ(ReadDword(album, u"tx_list_current"), static_cast<DWORD>(kWriters));

  // A WAL file is a 32-byte header and frames of a page and a 24-byte header each.
  constexpr std::uintmax_t kPageBytes = 4096;
  constexpr std::uintmax_t kMostFrames = 128;
  std::error_code error;
  const std::uintmax_t walBytes = std::filesystem::file_size(RootPath() + "/registry.sqlite3-wal", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_LT(walBytes, 32 + kMostFrames * (kPageBytes + 24));
}

}  // namespace
