/*
 * Checks where debug text goes and how system error codes become messages. NKDbgPrintfW formats a
 * line, which reaches the innermost live DebugOutputCapture and, unless switched off, stderr as
 * UTF-8. The stderr switch is global, so tests that turn it off turn it on again. The
 * FormatMessageW tests compare texts, returned lengths and error codes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/debug_capture.h"
#include "platform/debug_output.h"
#include "platform/handles.h"

namespace {

TEST(DebugOutput, CaptureReceivesTheFormattedText) {
  DebugOutputCapture capture;
  NKDbgPrintfW(u"[%s][%d][%08X]\n", u"Photo", -42, 0xBEEFu);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0], u"[Photo][-42][0000BEEF]\n");
}

TEST(DebugOutput, InnerCaptureHandsBackToTheOuterOne) {
  DebugOutputCapture outer;
  {
    // The inner capture takes over for its scope, so the outer one never sees "inner"; its
    // destructor gives the output back.
    DebugOutputCapture inner;
    NKDbgPrintfW(u"inner\n");
    EXPECT_EQ(inner.Lines(), std::vector<std::u16string>{u"inner\n"});
  }
  NKDbgPrintfW(u"outer\n");
  EXPECT_EQ(outer.Lines(), std::vector<std::u16string>{u"outer\n"});
}

TEST(DebugOutput, LinesOfTwoThreadsNeverMix) {
  // Keeps 400 long lines out of the test's own output.
  platform::SetDebugOutputToStderr(false);
  DebugOutputCapture capture;
  const std::u16string lineA(300, u'a');
  const std::u16string lineB(300, u'b');
  auto print = [](const std::u16string& text) {
    for (int i = 0; i < 200; ++i) NKDbgPrintfW(u"%s\n", text.c_str());
  };
  std::thread first(print, lineA);
  std::thread second(print, lineB);
  first.join();
  second.join();
  platform::SetDebugOutputToStderr(true);
  // Read after both joins, when no thread can still add lines. Two threads with 200 calls give 400
  // entries, and a mixed line would match neither text.
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 400u);
  for (const auto& line : lines) EXPECT_TRUE(line == lineA + u"\n" || line == lineB + u"\n");
}

// Runs `print` with stderr sent to a temporary file and returns what reached it.
template <typename Print>
std::string StderrOf(Print print) {
  // mkstemp writes the real name over the X characters, so the path must be a writable array.
  char path[] = "/tmp/vistorel-stderr-XXXXXX";
  const int file = mkstemp(path);
  EXPECT_GE(file, 0);
  // Keeps the real stderr reachable, so that it can be put back after print has run.
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  print();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string bytes(4096, '\0');
  // Reads from offset 0 explicitly, since the duplicated descriptor shares its file position and
  // writing has moved that to the end. Output beyond 4096 bytes is cut off.
  const ssize_t length = pread(file, bytes.data(), bytes.size(), 0);
  close(file);
  unlink(path);
  // A failed read gives -1 and is returned as an empty string.
  bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return bytes;
}

TEST(DebugOutput, StderrReceivesUtf8UnlessSilenced) {
  platform::SetDebugOutputToStderr(true);
  // The expected literal is split before the 5 because that digit would otherwise be read as part
  // of the hex escape \xac.
  EXPECT_EQ(StderrOf([] { NKDbgPrintfW(u"caf\u00e9 \u20ac%d\n", 5); }), "caf\xc3\xa9 \xe2\x82\xac" "5\n");

  platform::SetDebugOutputToStderr(false);
  DebugOutputCapture capture;
  EXPECT_EQ(StderrOf([] { NKDbgPrintfW(u"silent\n"); }), "");
  EXPECT_TRUE(capture.Contains(u"silent"));  // the capture still receives it
  platform::SetDebugOutputToStderr(true);
}

// An error code with its full expected text, line break included.
struct MessageCase {
  DWORD code;
  const char16_t* text;
};

class SystemMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SystemMessageTest, GivesTheWin32Text) {
  // The call is told 1024 units, so the last of the 1025 zeros stays as a terminator in any case.
  WCHAR buffer[1025] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, GetParam().code, 0, buffer, 1024, nullptr);
  EXPECT_EQ(std::u16string(buffer), GetParam().text);
  // The returned length leaves out the terminator.
  EXPECT_EQ(length, std::u16string(GetParam().text).size());
}

INSTANTIATE_TEST_SUITE_P(
    CommonCodes, SystemMessageTest,
    ::testing::Values(MessageCase{5, u"Access is denied.\r\n"},
                      MessageCase{2, u"The system cannot find the file specified.\r\n"},
                      MessageCase{3, u"The system cannot find the path specified.\r\n"},
                      MessageCase{32, u"The process cannot access the file because it is being "
                                      u"used by another process.\r\n"},
                      MessageCase{183, u"Cannot create a file when that file already exists.\r\n"}));

TEST(SystemMessage, UnknownCodeGivesNoMessage) {
  WCHAR buffer[64] = {u'x'};
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           0x1234567u, 0, buffer, 64, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(SystemMessage, BufferMustHoldTheTextAndItsTerminator) {
  const std::u16string text = u"Access is denied.\r\n";
  // The text has 19 units, so the buffer has 20. Offering 19 fails for want of room for the
  // terminator; offering 20 succeeds and returns 19.
  std::vector<WCHAR> buffer(text.size() + 1, u'#');
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  EXPECT_EQ(FormatMessageW(flags, nullptr, 5, 0, buffer.data(), static_cast<DWORD>(text.size()), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer[0], u'#');  // nothing written past what was allowed
  EXPECT_EQ(FormatMessageW(flags, nullptr, 5, 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr),
            text.size());
  EXPECT_EQ(std::u16string(buffer.data()), text);
}

}  // namespace
