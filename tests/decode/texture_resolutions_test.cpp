// The resolution word is read once per process, so each case runs its first read in a
// forked child of its own.
#include "engine/TextureResolutions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "support/logged_test.h"

namespace {

constexpr LPCWSTR kKey = u"Software\\ZAV\\ZAVAlbum";
constexpr LPCWSTR kValue = u"radov_photo_texture_resolutions";

// Ends the child: exit code 0 when every check held; a failed check names itself on stderr.
class ChildChecks {
 public:
  // A failed check does not end the child, so one run can name several failures on stderr.
  void Expect(bool holds, const char* what) {
    if (!holds) {
      std::fprintf(stderr, "failed: %s\n", what);
      ok_ = false;
    }
  }
  // The exit code carries the verdict to the parent, which cannot see the child's ok_. _Exit skips
  // static destructors and atexit handlers, so the child does not run cleanup meant for the
  // parent.
  [[noreturn]] void Exit() const { std::_Exit(ok_ ? 0 : 1); }

 private:
  bool ok_ = true;
};

// Checks on capture_ stand inside the child because the read that writes the log line happens
// there.
class TextureResolutionsTest : public LoggedTest {};

TEST_F(TextureResolutionsTest, StoredWordIsReadAndLoggedWithTheResultCode) {
  // The value must be stored before the child starts, since the child's first call does the only
  // read.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, kValue, 0x00110000u), S_OK);
  EXPECT_EXIT(
      {
        ChildChecks checks;
        checks.Expect(GetTextureResolutions() == 0x00110000u, "word");
        checks.Expect(capture_.LinesContaining(u"radov_photo_texture_resolutions:00110000  00000000").size() == 1,
                      "log line");
        checks.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TextureResolutionsTest, MissingValueGivesZeroAndLogsTheReadersCode) {
  EXPECT_EXIT(
      {
        ChildChecks checks;
        checks.Expect(GetTextureResolutions() == 0u, "word");
        checks.Expect(capture_.Contains(u"radov_photo_texture_resolutions:00000000  80070002"), "log line");
        checks.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TextureResolutionsTest, ValueOfAnotherTypeGivesZero) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t text[] = u"1";
  // With its terminator the text takes 4 bytes, the same as a DWORD, so the size alone cannot tell
  // the reader that the type is wrong.
  ASSERT_EQ(RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EXIT(
      {
        ChildChecks checks;
        checks.Expect(GetTextureResolutions() == 0u, "word");
        checks.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TextureResolutionsTest, LaterCallsKeepTheFirstWordWithoutReadingAgain) {
  // This word and the one written later differ, so a second read would show. The rewrite is
  // checked too, because an unchanged answer proves nothing if the new value was never stored.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, kValue, 0x00001000u), S_OK);
  EXPECT_EXIT(
      {
        ChildChecks checks;
        checks.Expect(GetTextureResolutions() == 0x00001000u, "first word");
        checks.Expect(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, kValue, 0x00000100u) == S_OK, "rewrite");
        checks.Expect(GetTextureResolutions() == 0x00001000u, "second word");
        checks.Expect(capture_.LinesContaining(u"radov_photo_texture_resolutions:").size() == 1, "one log line");
        checks.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TextureResolutionsTest, TwoThreadsAskingFirstTogetherShareOneRead) {
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKey, kValue, 0x01000000u), S_OK);
  // Both threads start inside the child, where no read has happened yet. They are joined before
  // first and second are compared, so the main thread does not race with them. Equal words alone
  // could come from two reads; the single log line rules that out.
  EXPECT_EXIT(
      {
        ChildChecks checks;
        DWORD first = 0;
        DWORD second = 0;
        std::thread a([&] { first = GetTextureResolutions(); });
        std::thread b([&] { second = GetTextureResolutions(); });
        a.join();
        b.join();
        checks.Expect(first == 0x01000000u && second == 0x01000000u, "both words");
        checks.Expect(capture_.LinesContaining(u"radov_photo_texture_resolutions:").size() == 1, "one log line");
        checks.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
