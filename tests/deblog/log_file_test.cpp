/*
 * Checks the log file against the debug output: its name, byte-order mark, header, line length and
 * life from start to stop. Settings go into the registry and the module data is changed before
 * StartLogger, because the logger takes them up when it starts. The tests then write lines and
 * read the file back through TextOf, which strips one leading mark, so a second mark further on
 * would show up as text.
 */
#include <string>

#include <gtest/gtest.h>

#include "deblog/deblog_fixture.h"
#include "platform/files.h"

namespace {

constexpr LPCWSTR kGlobalKey = u"SOFTWARE\\ZAV\\DebLogger";
constexpr LPCWSTR kLogFile = u"\\DebLogger\\viewer.log";

class LogFileTest : public DebLogTest {
 protected:
  void SetUp() override {
    DebLogTest::SetUp();
    // The clock stands still unless a test advances it, which makes the time in the header exact.
    platform::testing::UseTestClock(5000, LocalTime(10, 20, 30));
    CreateKey(kGlobalKey);
    CreateKey(u"SOFTWARE\\ZAV\\DebLogger\\Zone");
    // With this value lines go to the file and to the debug output, as the first test shows.
    SetDword(kGlobalKey, u"OutputType", 3);
  }
};

TEST_F(LogFileTest, NewFileHoldsTheMarkTheHeaderAndTheLines) {
  WriteDeviceFile(kLogFile, "left from the last start");
  ASSERT_NE(StartLogger(), nullptr);  // FileMode 0: the old file is deleted
  DEBLOG_ZONE(1, u"line %d", 1);
  bool mark = false;
  EXPECT_EQ(TextOf(kLogFile, &mark), u"[10:20:30][viewer.exe][Version : 2.3.4.5]\r\n[A][R][viewer][DebLog]line 1\n");
  EXPECT_TRUE(mark);
  EXPECT_TRUE(capture_.Contains(u"[10:20:30][viewer.exe][Version : 2.3.4.5]\r\n"));  // the header, printed too
  EXPECT_TRUE(capture_.Contains(u"[A][R][viewer][DebLog]line 1\n"));

  // With FileMode 0 a restart begins the file again, so the line written before is gone.
  ASSERT_NE(DebLoggerInstance::Restart(), nullptr);
  EXPECT_EQ(TextOf(kLogFile), u"[10:20:30][viewer.exe][Version : 2.3.4.5]\r\n");
}

TEST_F(LogFileTest, FileModeOneAppendsAndMarksOnlyAnEmptyFile) {
  SetDword(kGlobalKey, u"FileMode", 1);
  ASSERT_NE(StartLogger(), nullptr);
  DEBLOG_ZONE(1, u"first start");
  // The 1000 milliseconds move the second header from 10:20:30 to 10:20:31, which tells the two
  // starts apart.
  platform::testing::AdvanceTestClock(1000);
  ASSERT_NE(DebLoggerInstance::Restart(), nullptr);
  DEBLOG_ZONE(2, u"second start");
  bool mark = false;
  EXPECT_EQ(TextOf(kLogFile, &mark),
            u"[10:20:30][viewer.exe][Version : 2.3.4.5]\r\n[A][R][viewer][DebLog]first start\n"
            u"[10:20:31][viewer.exe][Version : 2.3.4.5]\r\n[A][R][viewer][Win32]second start\n");
  EXPECT_TRUE(mark);
}

TEST_F(LogFileTest, HeaderWithoutAVersion) {
  platform::testing::SetModuleVersion(nullptr);
  ASSERT_NE(StartLogger(), nullptr);
  EXPECT_EQ(TextOf(kLogFile), u"[10:20:30][viewer.exe]\r\n");
}

TEST_F(LogFileTest, LineInTheFileIsCutAt1024Units) {
  ASSERT_NE(StartLogger(), nullptr);
  const std::u16string text(2000, u'y');
  DEBLOG_ZONE(1, u"%s", text.c_str());
  const std::u16string line = u"[A][R][viewer][DebLog]" + text.substr(0, 1024) + u"\n";
  // The file's limit covers the whole line: the prefix takes 22 units, so 1002 of the text remain
  // and the line feed is lost.
  EXPECT_EQ(TextOf(kLogFile), u"[10:20:30][viewer.exe][Version : 2.3.4.5]\r\n" + line.substr(0, 1024));
  EXPECT_TRUE(capture_.Contains(line));  // the debug output keeps the whole line
}

TEST_F(LogFileTest, LongTitleNamesTheFile) {
  platform::testing::SetModuleFileName(u"\\Windows\\abcdefghij.exe");
  ASSERT_NE(StartLogger(), nullptr);
  DEBLOG_ZONE(1, u"titled");
  EXPECT_EQ(TextOf(u"\\DebLogger\\abcdefF7.log"),
            u"[10:20:30][abcdefF7.exe][Version : 2.3.4.5]\r\n[A][R][abcdefF7][DebLog]titled\n");
}

TEST_F(LogFileTest, FileThatCannotBeMadeFailsTheSetUp) {
  // A plain file takes the folder's path, so the log file cannot be created below it.
  WriteDeviceFile(u"\\DebLogger", "a file where the folder belongs");
  EXPECT_EQ(StartLogger(), nullptr);
  EXPECT_TRUE(capture_.Contains(u"]Failed to create log file \\DebLogger\\viewer.log\n\n"));
  EXPECT_TRUE(capture_.Contains(u"]Create the log file \\DebLogger\\viewer.log unsuccessfully\n\n"));
}

TEST_F(LogFileTest, TeardownClosesTheFile) {
  ASSERT_NE(StartLogger(), nullptr);
  EXPECT_FALSE(DeleteFileW(kLogFile));  // held open without delete sharing
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  DebLoggerInstance::Stop();
  EXPECT_TRUE(DeleteFileW(kLogFile));
}

}  // namespace
