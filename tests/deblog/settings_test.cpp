/*
 * Checks how the logger gets its settings from the registry at start: defaults written on a first
 * load, values kept or overridden later, malformed values passed over, and set-ups that fail. A
 * test prepares keys, starts the logger through StartLogger or DebLoggerInstance::Restart, then
 * compares the registry, the loaded settings, the captured debug output and the log file. Settings
 * are read at start, so a test that edits the registry afterwards restarts before it looks. The
 * start itself writes messages into capture_, which is why it is cleared before single log lines
 * are checked.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deblog/deblog_fixture.h"

namespace {

constexpr LPCWSTR kGlobalKey = u"SOFTWARE\\ZAV\\DebLogger";
// The last part has to match the title in the expected lines, viewer for viewer.exe, because the
// overriding values are looked up under it.
constexpr LPCWSTR kProgramKey = u"SOFTWARE\\ZAV\\DebLogger\\viewer";

class SettingsTest : public DebLogTest {};

TEST_F(SettingsTest, FirstLoadCreatesTheKeysWithTheirDefaults) {
  ASSERT_NE(StartLogger(), nullptr);
  EXPECT_EQ(Dword(kGlobalKey, u"OutputType"), 1);
  EXPECT_EQ(Dword(kGlobalKey, u"Severity"), 3);
  EXPECT_EQ(Dword(kGlobalKey, u"FileMode"), 0);
  EXPECT_EQ(Dword(kGlobalKey, u"TimeFormat"), 0);
  for (const char16_t* zone : {u"DebLog", u"Win32", u"DefaultZone"}) {
    EXPECT_EQ(Dword((std::u16string(kGlobalKey) + u"\\Zone\\" + zone).c_str(), u"OutputEnable"), 1);
  }
  EXPECT_FALSE(KeyExists(kProgramKey));  // read, never created
  EXPECT_FALSE(DeviceFileExists(u"\\DebLogger"));  // lines go to the debug output only
  for (const char16_t* value : {u"OutputType", u"Severity", u"FileMode", u"TimeFormat"}) {
    EXPECT_TRUE(capture_.Contains(u"Succeed to set value of " + std::u16string(value) +
                                  u" in registry key DebLogger\r\n"));
  }
  EXPECT_TRUE(capture_.Contains(u"Succeed to create subkey Zone of DebLogger\r\n"));

  capture_.Clear();
  // No test code registers zone 65, so the line falls to DefaultZone, whose name is cut to eight
  // characters: DefaultZ. Comparing the whole vector also proves that a single line came out.
  DEBLOG_ZONE(65, u"default zone");
  EXPECT_EQ(capture_.Lines(), std::vector<std::u16string>{u"[A][R][viewer][DefaultZ]default zone\n"});
}

TEST_F(SettingsTest, RegistryMessagesCarryTheTimeTheNameAndTheThread) {
  platform::testing::UseTestClock(1000, LocalTime(10, 20, 30));
  platform::testing::SetModuleFileName(u"\\Windows\\abcdefghij.exe");
  ASSERT_NE(StartLogger(), nullptr);
  // The full executable name, not the shortened title.
  EXPECT_TRUE(capture_.Contains(u"[10:20:30][abcdefghij.exe][" + ThreadIdText() +
                                u"]DEB_ZAV_PATH = SOFTWARE\\ZAV\\\n"));
}

TEST_F(SettingsTest, LaterLoadsKeepTheValuesFound) {
  // Both keys must exist beforehand: without the logger key the defaults would be written, and
  // without Zone the set-up would fail. Severity 5 differs from the default 3, so finding 5 proves
  // it was read.
  CreateKey(kGlobalKey);
  CreateKey(u"SOFTWARE\\ZAV\\DebLogger\\Zone");
  SetDword(kGlobalKey, u"Severity", 5);
  ASSERT_NE(StartLogger(), nullptr);
  EXPECT_FALSE(capture_.Contains(u"Succeed to set value"));
  EXPECT_EQ(Dword(kGlobalKey, u"OutputType"), -1);  // not written into an existing key
  EXPECT_EQ(g_pDebLogger->Settings().Severity, 5);
  EXPECT_EQ(g_pDebLogger->Settings().OutputType, 1);  // the construction default
}

TEST_F(SettingsTest, ProgramKeyOverridesTheGlobalValues) {
  // The first start creates the global values, and the program key then gets two of the four.
  // Severity is missing there and must stay at the global 3, which shows that the override works
  // value by value.
  ASSERT_NE(StartLogger(), nullptr);
  CreateKey(kProgramKey);
  SetDword(kProgramKey, u"OutputType", 2);
  SetDword(kProgramKey, u"FileMode", 1);
  ASSERT_NE(DebLoggerInstance::Restart(), nullptr);
  EXPECT_EQ(g_pDebLogger->Settings().OutputType, 2);
  EXPECT_EQ(g_pDebLogger->Settings().FileMode, 1);
  EXPECT_EQ(g_pDebLogger->Settings().Severity, 3);

  capture_.Clear();
  // OutputType 2 sends lines to the file alone, 1 to the debug output alone, and 3 to both.
  DEBLOG_ZONE(1, u"to the file only");
  EXPECT_TRUE(capture_.Lines().empty());
  EXPECT_NE(TextOf(u"\\DebLogger\\viewer.log").find(u"[A][R][viewer][DebLog]to the file only\n"),
            std::u16string::npos);
}

TEST_F(SettingsTest, ValueCountsOnlyAsADwordOfFourBytes) {
  ASSERT_NE(StartLogger(), nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGlobalKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The string takes four bytes, two characters of two bytes with the terminator, so a check of
  // the size alone would accept it; the type has to be checked too. Severity is the opposite case,
  // the right type with two bytes. Both must fall back to 1 and 3.
  const char16_t text[] = u"3";
  RegSetValueExW(key, u"OutputType", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  const BYTE twoBytes[] = {3, 0};
  RegSetValueExW(key, u"Severity", 0, REG_DWORD, twoBytes, sizeof twoBytes);
  RegCloseKey(key);
  // A well-formed value is still narrowed to its low byte: 0x1234 loads as 0x34.
  SetDword(kGlobalKey, u"TimeFormat", 0x1234);

  ASSERT_NE(DebLoggerInstance::Restart(), nullptr);
  EXPECT_EQ(g_pDebLogger->Settings().OutputType, 1);
  EXPECT_EQ(g_pDebLogger->Settings().Severity, 3);
  EXPECT_EQ(g_pDebLogger->Settings().TimeFormat, 0x34);
  EXPECT_FALSE(DeviceFileExists(u"\\DebLogger"));
}

TEST_F(SettingsTest, ZoneSeverityDefaultsToTheGlobalOne) {
  ASSERT_NE(StartLogger(), nullptr);
  // A global 2 instead of the default 3 lets the check on zone 31 tell an inherited value from a
  // built-in one.
  SetDword(kGlobalKey, u"Severity", 2);
  CreateKey(u"SOFTWARE\\ZAV\\DebLogger\\Zone\\Graded");
  SetDword(u"SOFTWARE\\ZAV\\DebLogger\\Zone\\Graded", u"OutputEnable", 1);
  SetDword(u"SOFTWARE\\ZAV\\DebLogger\\Zone\\Graded", u"Severity", 0x10004);
  ASSERT_NE(DebLoggerInstance::Restart(), nullptr);
  ASSERT_EQ(DebLogRegisterZone(30, u"Graded", u"src", 1), 1);
  ASSERT_EQ(DebLogRegisterZone(31, u"Plain", u"src", 1), 1);
  EXPECT_EQ(g_pDebLogger->Zone(30)->Severity, 4);  // the low 16 bits
  EXPECT_EQ(g_pDebLogger->Zone(31)->Severity, 2);
}

TEST_F(SettingsTest, MissingZavKeyFailsTheSetUp) {
  platform::testing::UseTestClock(3723004, LocalTime(10, 20, 30));  // the tick count's day time: 01:02:03.004
  // Restart is called without StartLogger, and opening the ZAV key fails with error 2, file not
  // found. The set-up stops before the local time is taken over, so the second message shows the
  // tick count's time instead of 10:20:30.
  EXPECT_EQ(DebLoggerInstance::Restart(), nullptr);
  EXPECT_FALSE(KeyExists(kGlobalKey));
  EXPECT_TRUE(capture_.Contains(u"]Open registry key SOFTWARE\\ZAV\\ unsuccessfully, Last Error = 0x00000002\n"));
  EXPECT_TRUE(capture_.Contains(u"[01:02:03:004][viewer.exe][" + ThreadIdText() +
                                u"]Create global setting in registry unsuccessfully\n"));
}

TEST_F(SettingsTest, LoggerKeyWithoutZoneSubkeyFailsTheSetUp) {
  // The Zone subkey is created along with a new logger key; when the logger key is already there,
  // a missing Zone is an error and is not repaired.
  CreateKey(kGlobalKey);
  EXPECT_EQ(StartLogger(), nullptr);
  EXPECT_TRUE(capture_.Contains(u"]Failed to open registry key SOFTWARE\\ZAV\\DebLogger\\Zone, Last Error = "
                                u"0x00000002\r\n\n"));
  EXPECT_TRUE(capture_.Contains(u"[..\\DebLog\\DebLogger#663][1][DebLog]Create zone setting unsuccessfully\n"));
  EXPECT_TRUE(capture_.Contains(u"]Create zone setting for DebLog unsuccessfully\n\n"));
  EXPECT_FALSE(capture_.Contains(u"[Win32]"));  // the later zones are not tried
  capture_.Clear();
  // With no logger set up, the macro returns 0 and writes nothing.
  EXPECT_EQ(DEBLOG_ZONE(1, u"nothing"), 0);
  EXPECT_TRUE(capture_.Lines().empty());
}

TEST_F(SettingsTest, UnreadableModuleNameGivesAnEmptyTitle) {
  platform::testing::UseTestClock(0, LocalTime(8, 9, 10));
  platform::testing::FailModuleFileName(true);
  CreateKey(kGlobalKey);
  CreateKey(u"SOFTWARE\\ZAV\\DebLogger\\Zone");
  // Output 3 is stored before the first start, so the log file, named from the empty title, is
  // already opened by that start.
  SetDword(kGlobalKey, u"OutputType", 3);
  ASSERT_NE(StartLogger(), nullptr);
  EXPECT_TRUE(capture_.Contains(u"[08:09:10][DebLog]Failed to GetModuleFileName in GetExeFileTitle\n"));
  EXPECT_TRUE(capture_.Contains(u"[08:09:10][" + ThreadIdText() + u"]DEB_ZAV_PATH = SOFTWARE\\ZAV\\\n"));
  EXPECT_TRUE(DeviceFileExists(u"\\DebLogger\\.log"));
  // The exact comparison also shows that the registry messages seen in capture_ do not reach the
  // file.
  EXPECT_EQ(TextOf(u"\\DebLogger\\.log"), u"[08:09:10][.exe]\r\n");  // no version without a name
  capture_.Clear();
  DEBLOG_ZONE(1, u"untitled");
  EXPECT_TRUE(capture_.Contains(u"[A][R][][DebLog]untitled\n"));
}

// The parameters are the tick count at start, then the local hour, minute and second at that
// moment.
class TimeOffsetTest : public DebLogTest,
                       public ::testing::WithParamInterface<std::tuple<DWORD, int, int, int>> {};

TEST_P(TimeOffsetTest, ClockFollowsTheTickCountFromTheLocalTime) {
  const auto [tick, hour, minute, second] = GetParam();
  platform::testing::UseTestClock(tick, LocalTime(static_cast<WORD>(hour), static_cast<WORD>(minute),
                                                  static_cast<WORD>(second), 900));
  ASSERT_NE(StartLogger(), nullptr);
  // 61250 ms is 1 minute 1.25 seconds, so a start at 10:20:30 must read 10:21:31.250. The 900 ms
  // given with the local time would show up as a surplus if they were counted.
  platform::testing::AdvanceTestClock(61250);
  SYSTEMTIME time{};
  g_pDebLogger->GetTimeOfDay(&time);
  const int expected = ((hour * 60 + minute) * 60 + second) * 1000 + 61250;  // local milliseconds left out
  EXPECT_EQ(((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds, expected);
}

// 50000000 ms is 13:53:20 into a day, later than the local 00:00:10, so the difference is
// negative. 4000000000 does not fit a signed 32-bit number, and its run ends at 23:59:01.250, just
// short of midnight, because the expected value is not wrapped.
INSTANTIATE_TEST_SUITE_P(Ticks, TimeOffsetTest,
                         ::testing::Values(std::make_tuple(DWORD{1000}, 10, 20, 30),
                                           std::make_tuple(DWORD{50000000}, 0, 0, 10),  // offset wraps the day
                                           std::make_tuple(DWORD{4000000000u}, 23, 58, 0)));

}  // namespace
