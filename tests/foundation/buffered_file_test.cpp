// BufferedFile: line splitting, the skipped units, the line limit and the
// destination's size, refills, and a file another process holds open for writing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/BufferedFile.h"
#include "foundation/CountedAllocation.h"
#include "host/fast_heap.h"
#include "platform/files.h"
#include "support/temp_root.h"

namespace {

constexpr char16_t kPath[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";

std::u16string Letters(std::size_t units, std::size_t from = 0) {
  std::u16string text;
  for (std::size_t i = from; i < from + units; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  return text;
}

// Here length is what ReadLine returned and copied is what reached the destination; a long line or
// a NUL makes the copy the shorter of the two.
struct Line {
  DWORD length;
  std::u16string copied;
};

// Every line the reader gives until it returns 0, that 0 included.
std::vector<Line> ReadAll(BufferedFile& file, std::size_t atMost) {
  // The limit ends the loop should the reader never return 0. Callers pass one more than they
  // expect, so a surplus line shows up as a wrong count.
  std::vector<Line> lines;
  for (std::size_t i = 0; i < atMost; ++i) {
    WCHAR destination[BufferedFile::kDestinationUnits + 1];
    destination[BufferedFile::kDestinationUnits] = u'#';  // must stay untouched
    DWORD length = file.ReadLine(destination);
    EXPECT_EQ(destination[BufferedFile::kDestinationUnits], u'#') << "written past the destination";
    // The destination starts out uninitialised, so this relies on ReadLine ending the copy with a
    // NUL even when it returns 0.
    lines.push_back({length, std::u16string(destination)});
    if (length == 0) break;
  }
  return lines;
}

void ExpectLines(const std::vector<Line>& actual, const std::vector<Line>& expected, const char* name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].length, expected[i].length) << name << ", line " << i;
    EXPECT_TRUE(actual[i].copied == expected[i].copied) << name << ", line " << i;
  }
}

class BufferedFileTest : public TempRootTest {
 protected:
  void TearDown() override {
    // Disarmed before the base class cleans up, so that an allocation made there cannot be the one
    // to fail.
    host::testing::FailNthAllocation(0);
    TempRootTest::TearDown();
  }
};

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<Line> lines;  // up to and including the closing 0
};

TEST_F(BufferedFileTest, SplitsLinesAsTheDeviceDid) {
  const std::u16string longLine = Letters(1500);
  // One call returns at most 1023 units and copies at most 779, so 1500 units come as 1023 and
  // 477, and units 779 to 1022 are counted but not copied. Byte-order marks and carriage returns
  // are neither counted nor copied. A line feed right after a full 1023 units belongs to that
  // line; taken as a line of its own it would read as 0, the same as the end.
  const SplitCase cases[] = {
      {"byte-order mark and CR LF", Utf16LeBytes(u"\uFEFFfirst\r\nsecond\r\n"),
       {{5, u"first"}, {6, u"second"}, {0, u""}}},
      {"last line without line feed", Utf16LeBytes(u"one\ntwo"), {{3, u"one"}, {3, u"two"}, {0, u""}}},
      {"empty line reads as the end", Utf16LeBytes(u"a\n\nb\n"), {{1, u"a"}, {0, u""}}},
      {"odd length loses its last byte", Utf16LeBytes(u"ab") + "c", {{2, u"ab"}, {0, u""}}},
      {"marks and carriage returns anywhere", Utf16LeBytes(u"a\rb\uFEFFc\n"), {{3, u"abc"}, {0, u""}}},
      {"NUL counts but ends the copy", Utf16LeBytes(std::u16string(u"ab\0cd\n", 6)), {{5, u"ab"}, {0, u""}}},
      {"long line cut at 1023, copy at 779", Utf16LeBytes(longLine + u"\nx\n"),
       {{1023, longLine.substr(0, 779)}, {477, longLine.substr(1023, 477)}, {1, u"x"}, {0, u""}}},
      {"line of exactly 1023 units, then its line feed", Utf16LeBytes(Letters(1023) + u"\nnext\n"),
       {{1023, Letters(779)}, {4, u"next"}, {0, u""}}},
      {"line of exactly 1023 units, then CR LF", Utf16LeBytes(Letters(1023) + u"\r\nnext\n"),
       {{1023, Letters(779)}, {4, u"next"}, {0, u""}}},
      {"skipped units between the cut and its line feed, past a refill",
       Utf16LeBytes(Letters(1023) + std::u16string(5000, u'\r') + u"\nnext\n"),
       {{1023, Letters(779)}, {4, u"next"}, {0, u""}}},
      {"last line of exactly 1023 units", Utf16LeBytes(Letters(1023)), {{1023, Letters(779)}, {0, u""}}},
      {"empty file", "", {{0, u""}}},
  };
  for (const SplitCase& c : cases) {
    WriteDeviceFile(kPath, c.bytes);
    BufferedFile file;
    ASSERT_TRUE(file.Open(kPath)) << c.name;
    ExpectLines(ReadAll(file, c.lines.size() + 1), c.lines, c.name);
  }
}

TEST_F(BufferedFileTest, TellsTheRestOfACutLineFromALineOfItsOwn) {
  // 2500 units: cut twice; then a line of exactly the limit; then a short one.
  WriteDeviceFile(kPath, Utf16LeBytes(Letters(2500) + u"\r\n" + Letters(1023) + u"\nx\n"));
  BufferedFile file;
  ASSERT_TRUE(file.Open(kPath));
  // The 2500 units come as 1023, 1023 and 454. Length alone cannot tell a cut line from a whole
  // one of 1023, so the flag describes the piece just returned: true for the second and third,
  // false again for the line after them.
  const std::pair<DWORD, bool> expected[] = {{1023, false}, {1023, true}, {454, true},
                                             {1023, false}, {1, false},   {0, false}};
  for (const auto& [length, continues] : expected) {
    EXPECT_EQ(file.ReadLine(nullptr), length);
    EXPECT_EQ(file.ContinuesCutLine(), continues) << "line of " << length;
  }
}

TEST_F(BufferedFileTest, LinesCrossingRefillsComeOutWhole) {
  std::u16string text;
  std::vector<Line> expected;
  for (std::size_t i = 0; i < 600; ++i) {  // about 14000 units: several refills
    // Lengths run from 1 to 40: for i = 6, 42 % 40 is 2 and the line has 3 units. Adding 1 keeps a
    // line from being empty, which would read as the end of the file.
    std::u16string line = Letters(1 + i * 7 % 40, i);
    text += line + u"\r\n";
    expected.push_back({static_cast<DWORD>(line.size()), line});
  }
  expected.push_back({0, u""});
  WriteDeviceFile(kPath, Utf16LeBytes(text));
  BufferedFile file;
  ASSERT_TRUE(file.Open(kPath));
  ExpectLines(ReadAll(file, expected.size() + 1), expected, "600 lines");
}

TEST_F(BufferedFileTest, ReadsAFileThatAnotherProcessHoldsOpenForWriting) {
  const std::u16string text = u"\uFEFF\\Storage Card\\a.jpg:640:480:\r\n\\Storage Card\\b.jpg:320:240:\r\n";
  // Two pipes keep the processes in step: on the first the child reports that the file is written
  // and still open, and on the second it waits until the parent has read it.
  int written[2];
  int done[2];
  ASSERT_EQ(pipe(written), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // CreateDirectoryW makes one level at a time, so the outer folders come first. A level that
    // exists already makes the call fail, which does no harm here.
    CreateDirectoryW(u"\\Application Data", nullptr);
    CreateDirectoryW(u"\\Application Data\\ZAV", nullptr);
    CreateDirectoryW(u"\\Application Data\\ZAV\\ZAV ALBUM", nullptr);
    // This handle lets others read while it writes. Under the Win32 sharing rules the reader must
    // in turn share writing, or its Open would fail.
    HANDLE file = CreateFileW(kPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string bytes = Utf16LeBytes(text);
    DWORD count = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    char status = ok ? 'w' : 'x';
    // Leaving through _exit skips the exit handlers and stream flushes that the forked child
    // inherited from the test process.
    if (write(written[1], &status, 1) != 1) _exit(2);
    if (read(done[0], &status, 1) != 1) _exit(2);  // keep the file open until the reader is done
    CloseHandle(file);
    _exit(0);
  }
  char status = 0;
  ASSERT_EQ(read(written[0], &status, 1), 1);
  ASSERT_EQ(status, 'w') << "the writer could not create the file";

  BufferedFile file;
  EXPECT_TRUE(file.Open(kPath));
  ExpectLines(ReadAll(file, 4), {{28, u"\\Storage Card\\a.jpg:640:480:"}, {28, u"\\Storage Card\\b.jpg:320:240:"}, {0, u""}},
              "held by a writer");
  file.Close();

  ASSERT_EQ(write(done[1], "d", 1), 1);
  int waitStatus = 0;
  ASSERT_EQ(waitpid(writer, &waitStatus, 0), writer);
  EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
  for (int fd : {written[0], written[1], done[0], done[1]}) close(fd);
}

TEST_F(BufferedFileTest, ASecondOpenFailsAndLeavesTheFirstFileOpen) {
  WriteDeviceFile(kPath, Utf16LeBytes(u"kept\n"));
  WriteDeviceFile(u"\\other.txt", Utf16LeBytes(u"other\n"));
  BufferedFile file;
  ASSERT_TRUE(file.Open(kPath));
  HANDLE first = file.GetHandle();
  // Open refuses while a file is held instead of replacing it. Reading "kept" afterwards shows
  // that the first file's position is untouched as well.
  EXPECT_FALSE(file.Open(u"\\other.txt"));
  EXPECT_EQ(file.GetHandle(), first);
  ExpectLines(ReadAll(file, 3), {{4, u"kept"}, {0, u""}}, "first file");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.GetHandle(), nullptr);
  EXPECT_FALSE(file.Close());
}

TEST_F(BufferedFileTest, AMissingFileDoesNotOpenAndReadsNothing) {
  BufferedFile file;
  EXPECT_FALSE(file.Open(kPath));
  EXPECT_FALSE(file.Open(nullptr));
  EXPECT_EQ(file.GetHandle(), nullptr);
  // Without a file ReadLine gives 0, the same value as at the end, so a caller has to check Open
  // to tell the two apart.
  EXPECT_EQ(file.ReadLine(nullptr), 0u);
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
}

TEST_F(BufferedFileTest, NullDestinationStillCountsTheLine) {
  WriteDeviceFile(kPath, Utf16LeBytes(u"twelve units\nnext\n"));
  BufferedFile file;
  ASSERT_TRUE(file.Open(kPath));
  EXPECT_EQ(file.ReadLine(nullptr), 12u);
  ExpectLines(ReadAll(file, 3), {{4, u"next"}, {0, u""}}, "after a null destination");
}

TEST_F(BufferedFileTest, LineBufferComesFromTheCountedHeap) {
  WriteDeviceFile(kPath, Utf16LeBytes(u"line\n"));
  auto file = std::make_unique<BufferedFile>();
  ASSERT_TRUE(file->Open(kPath));

  std::uint32_t before = UsedSize.load();
  // The line buffer is taken by the first ReadLine, not by Open, so this is the allocation that
  // fails. The 0 does not mean the end of the file here: no text is lost, and the next call
  // returns the 4 units of "line".
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(file->ReadLine(nullptr), 0u) << "no buffer to be had";
  EXPECT_EQ(UsedSize.load(), before);

  before = UsedSize.load();
  EXPECT_EQ(file->ReadLine(nullptr), 4u) << "the next call takes the buffer";
  EXPECT_EQ(UsedSize.load(), before + 2 * BufferedFile::kBufferUnits);

  file->Close();
  // Taken after Close, because the buffer outlives the closed file and goes with the object: the
  // drop is two bytes for each buffer unit plus the object itself.
  before = UsedSize.load();
  file.reset();
  EXPECT_EQ(UsedSize.load(), before - 2 * BufferedFile::kBufferUnits - sizeof(BufferedFile));
}

}  // namespace
