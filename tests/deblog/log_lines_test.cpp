/*
 * Compares the lines the logger sends to the debug output, and the results of zone registration,
 * with exact text. A line takes two steps: DebLogSetContext stores the zone, level, error code,
 * source file and line number for the calling thread, then DebLogPrint writes the line and resets
 * them. DEBLOG and DEBLOG_ZONE stand for both steps. A zone must be registered before its name can
 * appear in a line; until then the brackets stay empty.
 */
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deblog/deblog_fixture.h"

namespace {

using Lines = std::vector<std::u16string>;

class LogLinesTest : public DebLogTest {
 protected:
  void SetUp() override {
    DebLogTest::SetUp();
    ASSERT_NE(StartLogger(), nullptr);
    ASSERT_EQ(DebLogRegisterZone(DEBLOG_ZONE_PHOTO, u"Photo", u".\\VistorelServiceDllMain", 28), 1);
    // Drops whatever the start and the registration printed, so that tests can compare the
    // complete list of lines.
    capture_.Clear();
  }
};

TEST_F(LogLinesTest, SiteWritesOneLineInItsZone) {
  EXPECT_EQ(DEBLOG(u"decoded %d of %s", 3, u"four"), 1);
  EXPECT_EQ(capture_.Lines(), Lines{u"[A][R][viewer][Photo]decoded 3 of four\n"});
}

TEST_F(LogLinesTest, LevelsShowTheirLetters) {
  const char16_t* letters[] = {u"R", u"I", u"W", u"E", u"F"};
  for (DWORD level = 0; level < 5; ++level) {
    capture_.Clear();
    // Set again on each round, because printing a line resets the level and the zone.
    DebLogSetContext(DEBLOG_ZONE_PHOTO, level, 0, nullptr, 0);
    DebLogPrint(u"text");
    EXPECT_EQ(capture_.Lines(), Lines{u"[A][" + std::u16string(letters[level]) + u"][viewer][Photo]text\n"});
  }
}

TEST_F(LogLinesTest, SourceFileShowsWithoutItsFolders) {
  const struct {
    const char16_t* passed;
    const char16_t* shown;
  } cases[] = {{u"..\\DebLog\\DebLogger", u"DebLogger"}, {u"DebLogger", u"DebLogger"}, {u"folder\\", u""}};
  // What follows the last backslash is shown. A path that ends in one leaves the name empty, but
  // the number is still written: "#663;".
  for (const auto& file : cases) {
    capture_.Clear();
    DebLogSetContext(DEBLOG_ZONE_PHOTO, 0, 0, file.passed, 663);
    DebLogPrint(u"text");
    EXPECT_EQ(capture_.Lines(), Lines{u"[A][R][viewer][Photo]" + std::u16string(file.shown) + u"#663;text\n"});
  }
}

TEST_F(LogLinesTest, OnlyBitOneOfOutputEnableMattersAndAddsTheThreadId) {
  // The values 2 and 3 have bit one set and show the thread id; 0 and 1 do not. A zone with 0
  // still writes its lines.
  const struct {
    DWORD zoneId;
    const char16_t* name;
    DWORD outputEnable;
    bool showsThreadId;
  } cases[] = {{9, u"Threads", 2, true}, {10, u"Quiet", 0, false}, {14, u"Both", 3, true}, {15, u"Plain", 1, false}};
  const std::u16string id = ThreadIdText();
  for (const auto& zone : cases) {
    const std::u16string key = u"SOFTWARE\\ZAV\\DebLogger\\Zone\\" + std::u16string(zone.name);
    CreateKey(key.c_str());
    SetDword(key.c_str(), u"OutputEnable", zone.outputEnable);
    ASSERT_EQ(DebLogRegisterZone(zone.zoneId, zone.name, u"test", 1), 1);
    capture_.Clear();
    DEBLOG_ZONE(zone.zoneId, u"plain");
    DebLogSetContext(zone.zoneId, 0, 0, u".\\Unit", 42);
    DebLogPrint(u"with file");
    const std::u16string prefix = u"[A][R][viewer][" + std::u16string(zone.name) + u"]" +
                                  (zone.showsThreadId ? u"[" + id + u"]" : u"");
    EXPECT_EQ(capture_.Lines(), (Lines{prefix + u"plain\n", prefix + u"Unit#42;with file\n"}))
        << "OutputEnable " << zone.outputEnable;
  }
}

TEST_F(LogLinesTest, ErrorCodeGivesTheSystemMessageInPlaceOfTheFormat) {
  DebLogSetContext(DEBLOG_ZONE_PHOTO, 0, ERROR_ACCESS_DENIED, nullptr, 0);
  DebLogPrint(u"ignored %s", u"argument");
  // The format is not used even when the code has no message, so the text of the line is empty. In
  // the first line the system message brings its own "\r\n" ahead of the logger's line feed.
  DebLogSetContext(DEBLOG_ZONE_PHOTO, 0, 0x7777, nullptr, 0);  // no message for this code
  DebLogPrint(u"ignored too");
  EXPECT_EQ(capture_.Lines(), (Lines{u"[A][R][viewer][Photo]Access is denied.\r\n\n", u"[A][R][viewer][Photo]\n"}));
}

TEST_F(LogLinesTest, ContextIsResetAfterEachLine) {
  DebLogSetContext(DEBLOG_ZONE_PHOTO, 3, ERROR_ACCESS_DENIED, u"x\\File", 7);
  DebLogPrint(u"first");
  capture_.Clear();
  // Level 3, the error code and "File#7" from the first line must not reappear here.
  DebLogPrint(u"without context");  // zone 0, unregistered: an empty short name
  EXPECT_EQ(capture_.Lines(), Lines{u"[A][R][viewer][]without context\n"});
}

TEST_F(LogLinesTest, ZoneAndLevelOutsideTheTablesAreWrittenSafely) {
  // Both numbers lie past the ends of their tables: the level is shown as "?" and the zone gets an
  // empty name.
  DebLogSetContext(MAX_ZONE_ID + 5, 9, 0, nullptr, 0);
  DebLogPrint(u"odd");
  EXPECT_EQ(capture_.Lines(), Lines{u"[A][?][viewer][]odd\n"});
}

TEST_F(LogLinesTest, LongTextIsCutAt1024Units) {
  const std::u16string text(2000, u'x');
  DEBLOG(u"%s", text.c_str());
  // Here the limit applies to the formatted text alone; the prefix and the line feed come on top
  // of it.
  EXPECT_EQ(capture_.Lines(), Lines{u"[A][R][viewer][Photo]" + text.substr(0, 1024) + u"\n"});
}

TEST_F(LogLinesTest, RegistrationChecksItsArguments) {
  EXPECT_EQ(DebLogRegisterZone(7, nullptr, u"src", 1), 0);
  EXPECT_EQ(DebLogRegisterZone(8, u"NoFile", nullptr, 2), 0);
  // MAX_ZONE_ID is 128, as the message below shows, so 127 is the highest zone that can be
  // registered. A zone that is already taken is refused and keeps its first name.
  EXPECT_EQ(DebLogRegisterZone(MAX_ZONE_ID, u"Big", u".\\Big", 12), 0);
  EXPECT_EQ(DebLogRegisterZone(MAX_ZONE_ID - 1, u"Last", u".\\Last", 13), 1);
  EXPECT_EQ(DebLogRegisterZone(DEBLOG_ZONE_PHOTO, u"Other", u"other", 5), 0);
  EXPECT_EQ(capture_.Lines(), (Lines{u"[src#1][7][(null)]Zonename or Filename is NULL\n",
                                     u"[(null)#2][8][NoFile]Zonename or Filename is NULL\n",
                                     u"[.\\Big#12][128][Big]DebLog ZONEID exceed MAX_ZONE_ID\n",
                                     u"[other#5][73][Other]DebLog SourcID 73 already registered with name Photo\n"}));
  capture_.Clear();
  DEBLOG(u"first name stays");
  DEBLOG_ZONE(MAX_ZONE_ID - 1, u"top zone");
  EXPECT_EQ(capture_.Lines(),
            (Lines{u"[A][R][viewer][Photo]first name stays\n", u"[A][R][viewer][Last]top zone\n"}));
}

TEST_F(LogLinesTest, ShortNameIsTheFirstEightUnits) {
  // The registry key is made from the full name, while a line shows eight units of it.
  ASSERT_EQ(DebLogRegisterZone(DEBLOG_ZONE_SCREEN_OFF, u"ScreenOffController", u".\\ScreenOffController", 42), 1);
  EXPECT_EQ(Dword(u"SOFTWARE\\ZAV\\DebLogger\\Zone\\ScreenOffController", u"OutputEnable"), 1);
  capture_.Clear();
  DEBLOG_ZONE(DEBLOG_ZONE_SCREEN_OFF, u"request");
  EXPECT_EQ(capture_.Lines(), Lines{u"[A][R][viewer][ScreenOf]request\n"});

  const std::u16string longName(40, u'n');
  ASSERT_EQ(DebLogRegisterZone(20, longName.c_str(), u"test", 1), 1);
  // The stored name is cut as well, to 31 of the 40 units.
  EXPECT_EQ(std::u16string(g_pDebLogger->Zone(20)->Name), longName.substr(0, 31));
}

TEST_F(LogLinesTest, ZoneWithoutReadableOutputEnableFails) {
  // The key exists but has no OutputEnable value. Registration does not supply the default of 1
  // that a newly created key gets; it fails and the zone stays unregistered.
  CreateKey(u"SOFTWARE\\ZAV\\DebLogger\\Zone\\Broken");
  EXPECT_EQ(DebLogRegisterZone(11, u"Broken", u"src", 3), 0);
  EXPECT_TRUE(capture_.Contains(u"[src#3][11][Broken]Read zone setting unsuccessfully\n"));
  EXPECT_TRUE(capture_.Contains(u"Read value from registry key SOFTWARE\\ZAV\\DebLogger\\Zone\\Broken\\OutputEnable "
                                u"with zone name Broken unsuccessfully\n"));
  capture_.Clear();
  DEBLOG_ZONE(11, u"unregistered");
  EXPECT_EQ(capture_.Lines(), Lines{u"[A][R][viewer][]unregistered\n"});
}

TEST_F(LogLinesTest, ZoneNameTooLongForItsKeyFailsCleanly) {
  // The name makes the key's path too long. The failure must leave no key behind under the full
  // name.
  const std::u16string name(240, u'z');
  EXPECT_EQ(DebLogRegisterZone(12, name.c_str(), u"src", 4), 0);
  EXPECT_TRUE(capture_.Contains(u"[src#4][12][" + name + u"]Create zone setting unsuccessfully\n"));
  EXPECT_FALSE(KeyExists((u"SOFTWARE\\ZAV\\DebLogger\\Zone\\" + name).c_str()));
}

// Throws while the arguments are being evaluated, so DebLogPrint is never entered and the context
// set before it is not consumed.
LPCWSTR ThrowingArgument() { throw std::bad_alloc(); }

TEST_F(LogLinesTest, SiteWhoseArgumentThrowsLeavesTheLoggerUsable) {
  DebLogSetContext(DEBLOG_ZONE_PHOTO, 0, 0, u"x\\Stale", 9);
  EXPECT_THROW(DebLogPrint(u"never %s", ThrowingArgument()), std::bad_alloc);
  // The other thread goes first because a lock still held by this one would block it. The later
  // line on this thread must not show "Stale#9", since DEBLOG sets a context of its own.
  std::thread other([] { DEBLOG(u"from another thread"); });
  other.join();  // would wait for ever if the failed site had kept the lock
  DEBLOG(u"same thread again");
  EXPECT_EQ(capture_.Lines(), (Lines{u"[A][R][viewer][Photo]from another thread\n",
                                     u"[A][R][viewer][Photo]same thread again\n"}));
}

TEST_F(LogLinesTest, LinesOfTwoThreadsKeepTheirOwnContext) {
  ASSERT_EQ(DebLogRegisterZone(DEBLOG_ZONE_SCREEN_OFF, u"ScreenOffController", u"src", 1), 1);
  capture_.Clear();
  // The two threads differ in zone, level and source file, so a context that leaked from one to
  // the other would give a line matching neither pattern and be counted in otherLines.
  constexpr int kLines = 300;
  std::thread first([] {
    for (int i = 0; i < kLines; ++i) {
      DebLogSetContext(DEBLOG_ZONE_PHOTO, 0, 0, u"One", 1);
      DebLogPrint(u"first");
    }
  });
  std::thread second([] {
    for (int i = 0; i < kLines; ++i) {
      DebLogSetContext(DEBLOG_ZONE_SCREEN_OFF, 3, 0, nullptr, 0);
      DebLogPrint(u"second");
    }
  });
  first.join();
  second.join();
  int firstLines = 0, secondLines = 0, otherLines = 0;
  for (const auto& line : capture_.Lines()) {
    if (line == u"[A][R][viewer][Photo]One#1;first\n") {
      ++firstLines;
    } else if (line == u"[A][E][viewer][ScreenOf]second\n") {
      ++secondLines;
    } else {
      ++otherLines;
    }
  }
  EXPECT_EQ(firstLines, kLines);
  EXPECT_EQ(secondLines, kLines);
  EXPECT_EQ(otherLines, 0);
}

class NoLoggerTest : public DebLogTest {};

TEST_F(NoLoggerTest, SitesWriteNothingAndRegistrationReportsTheFailure) {
  // Without a logger the calls return 0 and print nothing, except for registration, which reports
  // the failed set-up.
  ASSERT_EQ(DebLoggerInstance::Restart(), nullptr);  // no "SOFTWARE\ZAV\": the set-up fails
  capture_.Clear();
  EXPECT_EQ(DebLogSetContext(DEBLOG_ZONE_PHOTO, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(DebLogPrint(u"nothing"), 0);
  EXPECT_EQ(DEBLOG(u"nothing either"), 0);
  EXPECT_TRUE(capture_.Lines().empty());
  EXPECT_EQ(DebLogRegisterZone(DEBLOG_ZONE_PHOTO, u"Photo", u".\\VistorelServiceDllMain", 28), 0);
  EXPECT_EQ(capture_.Lines(), Lines{u"[.\\VistorelServiceDllMain#28][73][Photo]Initialize DebLog Failed ! \r\n"});
}

}  // namespace
