/*
 * Checks where text printed with NKDbgPrintfW arrives (captures, observers and stderr) and which
 * system messages FormatMessageW gives. Captures receive lines for as long as they live, observers
 * from their addition to their removal, and neither depends on the stderr switch. That switch is
 * global, so the tests that silence stderr turn it on again at their end. The threaded tests check
 * that removal waits for running calls and that lines stay whole.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/debug_capture.h"
#include "support/stderr_capture.h"
#include "platform/debug_output.h"
#include "platform/handles.h"

namespace {

TEST(DebugOutput, CaptureReceivesTheFormattedText) {
  DebugOutputCapture capture;
  NKDbgPrintfW(u"[%s][%d][%08X]\n", u"Photo", -42, 0xBEEFu);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0], u"[Photo][-42][0000BEEF]\n");
}

TEST(DebugOutput, EveryCaptureReceivesTheLinesOfItsLife) {
  DebugOutputCapture outer;
  {
    // The inner capture ends with this block, so it holds one line while the outer one, alive
    // throughout, holds both.
    DebugOutputCapture inner;
    NKDbgPrintfW(u"inner\n");
    EXPECT_EQ(inner.Lines(), std::vector<std::u16string>{u"inner\n"});
  }
  NKDbgPrintfW(u"outer\n");
  EXPECT_EQ(outer.Lines(), (std::vector<std::u16string>{u"inner\n", u"outer\n"}));
}

// Records what it receives, and whether anything arrived while it was not to run.
class RecordingObserver final : public platform::DebugOutputObserver {
 public:
  // Runs on the printing threads. texts_ has no lock, so calls to one observer must not overlap;
  // the atomics let the test thread look on meanwhile. The text is copied because it comes as a
  // view.
  void OnDebugOutput(std::u16string_view text) override {
    if (closed_.load()) lateCalls_++;
    texts_.emplace_back(text);
    received_++;
  }
  // To be called only once the removal has returned; any call after that counts as late.
  void Close() { closed_.store(true); }
  int LateCalls() const { return lateCalls_.load(); }
  int Received() const { return received_.load(); }
  // Only while no thread prints.
  const std::vector<std::u16string>& Texts() const { return texts_; }

 private:
  std::atomic<bool> closed_{false};
  std::atomic<int> lateCalls_{0};
  std::atomic<int> received_{0};
  std::vector<std::u16string> texts_;
};

TEST(DebugOutputObserver, EachObserverReceivesWhatIsPrintedWhileItIsAdded) {
  platform::SetDebugOutputToStderr(false);
  RecordingObserver first, second;
  platform::AddDebugOutputObserver(&first);
  NKDbgPrintfW(u"one %d\n", 1);
  platform::AddDebugOutputObserver(&second);
  platform::AddDebugOutputObserver(&second);  // no second copy
  NKDbgPrintfW(u"two\n");
  platform::RemoveDebugOutputObserver(&first);
  platform::RemoveDebugOutputObserver(&first);  // no longer there: nothing changes
  // Adding null must be harmless: the next line still reaches the second observer.
  platform::AddDebugOutputObserver(nullptr);
  NKDbgPrintfW(u"three\n");
  platform::RemoveDebugOutputObserver(&second);
  NKDbgPrintfW(u"four\n");
  platform::SetDebugOutputToStderr(true);
  // The first observer misses "three" and the second misses "one"; "two" appears once in the
  // second although it was added twice, and "four" reaches neither.
  EXPECT_EQ(first.Texts(), (std::vector<std::u16string>{u"one 1\n", u"two\n"}));
  EXPECT_EQ(second.Texts(), (std::vector<std::u16string>{u"two\n", u"three\n"}));
}

TEST(DebugOutputObserver, NoneRunsAfterItsRemovalReturns) {
  platform::SetDebugOutputToStderr(false);
  std::atomic<bool> stop{false};
  std::vector<std::thread> printers;
  for (int i = 0; i < 3; ++i)
    printers.emplace_back([&stop] {
      while (!stop.load()) NKDbgPrintfW(u"busy\n");
    });
  for (int round = 0; round < 200; ++round) {
    // Lives for one round only, so a call after its removal could reach a destroyed object.
    RecordingObserver observer;
    platform::AddDebugOutputObserver(&observer);
    while (observer.Received() == 0) std::this_thread::yield();
    // The wait above makes sure that calls are under way when the removal happens. Closing before
    // it would count rightful calls as late.
    platform::RemoveDebugOutputObserver(&observer);
    observer.Close();
    // Another observer keeps the printers busy past the removal.
    RecordingObserver next;
    platform::AddDebugOutputObserver(&next);
    while (next.Received() < 2) std::this_thread::yield();
    platform::RemoveDebugOutputObserver(&next);
    ASSERT_EQ(observer.LateCalls(), 0) << "round " << round;
  }
  stop.store(true);
  for (std::thread& printer : printers) printer.join();
  platform::SetDebugOutputToStderr(true);
}

TEST(DebugOutput, LinesOfTwoThreadsNeverMix) {
  platform::SetDebugOutputToStderr(false);
  DebugOutputCapture capture;
  const std::u16string lineA(300, u'a');
  const std::u16string lineB(300, u'b');
  auto print = [](const std::u16string& text) {
    // Each thread prints 200 lines, which gives the 400 expected below.
    for (int i = 0; i < 200; ++i) NKDbgPrintfW(u"%s\n", text.c_str());
  };
  std::thread first(print, lineA);
  std::thread second(print, lineB);
  first.join();
  second.join();
  platform::SetDebugOutputToStderr(true);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 400u);
  // A line holding pieces of both threads' text would equal neither string.
  for (const auto& line : lines) EXPECT_TRUE(line == lineA + u"\n" || line == lineB + u"\n");
}


TEST(DebugOutput, StderrReceivesUtf8UnlessSilenced) {
  platform::SetDebugOutputToStderr(true);
  // U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. The expected literal is split before the 5,
  // which would otherwise be read as another digit of the \xac escape.
  EXPECT_EQ(StderrDuring([] { NKDbgPrintfW(u"caf\u00e9 \u20ac%d\n", 5); }), "caf\xc3\xa9 \xe2\x82\xac" "5\n");

  platform::SetDebugOutputToStderr(false);
  DebugOutputCapture capture;
  EXPECT_EQ(StderrDuring([] { NKDbgPrintfW(u"silent\n"); }), "");
  EXPECT_TRUE(capture.Contains(u"silent"));  // the capture still receives it
  platform::SetDebugOutputToStderr(true);
}

struct MessageCase {
  DWORD code;
  const char16_t* text;
};

class SystemMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SystemMessageTest, GivesTheWin32Text) {
  // One unit more than the size passed to the call, and zeroed, so the text is terminated in any
  // case.
  WCHAR buffer[1025] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, GetParam().code, 0, buffer, 1024, nullptr);
  EXPECT_EQ(std::u16string(buffer), GetParam().text);
  // The returned length leaves out the terminator but includes the line end: 19 for "Access is
  // denied.\r\n".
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
  // Holds 20 units for a text of 19. Offering 19 fails for want of the terminator's place;
  // offering all 20 succeeds and returns 19.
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
