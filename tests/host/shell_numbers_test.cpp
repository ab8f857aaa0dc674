// The shell table's functions given numbers that no int holds: NaN, the infinities,
// 2^31, -2^31 - 1 and +-1e300. Each reads them as plain numbers bounded to its range
// (NaN as 0), never by an undefined conversion: the sanitized build checks that too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <thread>

#include "binding/script_state.h"
#include "host/dravik/CThreadDispatcher.h"
#include "platform/debug_output.h"
#include "platform/threads.h"
#include "shell/binding/HostModule.h"
#include "shell/tools/ShellTable.h"
#include "support/child_process.h"
#include "support/temp_root.h"

namespace {

struct HostileNumber {
  const char* script;  // the number as a script spells it
  bool large;          // past every range's upper end
  int asInt;           // what a plain int reads
};

const HostileNumber kHostileNumbers[] = {
    {"0/0", false, 0},
    {"1/0", true, INT_MAX},
    {"-1/0", false, INT_MIN},
    {"2^31", true, INT_MAX},
    {"-2^31 - 1", false, INT_MIN},
    {"1e300", true, INT_MAX},
    {"-1e300", false, INT_MIN},
};

class ShellNumbersTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    ASSERT_EQ(state_.Call(parvel::OpenHostModule), "");
    parvel::OpenShellTable(state_.L);
  }

  // Runs `code` with `n` set to the hostile number.
  std::string RunWith(const HostileNumber& number, const std::string& code) {
    return state_.Run(("local n = " + std::string(number.script) + "\n" + code).c_str());
  }

  ScriptState state_;
};

// A 2 x 1 BMP of 24 bits per pixel, as a script builds it.
constexpr const char* kTwoPixelImage =
    "local image = Image()\n"
    "assert(image:LoadMemory(string.char(66, 77, 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0,"
    " 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 19, 11, 0, 0, 19, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0,"
    " 0, 255, 0, 0, 0)))\n";

TEST_F(ShellNumbersTest, WriteImageRefusesSidesThatNoPictureHas) {
  const std::string path = RootPath() + "/out.png";
  for (const HostileNumber& number : kHostileNumbers) {
    SCOPED_TRACE(number.script);
    EXPECT_EQ(RunWith(number, std::string(kTwoPixelImage) +
                                  "local path = '" + path + "'\n"
                                  "assert(shell.write_image(image, path, n, 2) == false)\n"
                                  "assert(shell.write_image(image, path, 2, n) == false)\n"
                                  "assert(shell.write_image(image, path, n, n) == false)\n"
                                  "assert(io.open(path) == nil)\n"
                                  "assert(shell.write_image(image, path, 4, 2))\n"
                                  "os.remove(path)"),
              "");
  }
}

TEST_F(ShellNumbersTest, ContactSheetRefusesColumnsAndBoxesOutsideItsRange) {
  for (const HostileNumber& number : kHostileNumbers) {
    SCOPED_TRACE(number.script);
    EXPECT_EQ(RunWith(number, "local ok, e = pcall(shell.contact_sheet, n)\n"
                              "assert(not ok and e:find('columns 1..64, box 16..1024', 1, true), e)\n"
                              "ok, e = pcall(shell.contact_sheet, 6, n)\n"
                              "assert(not ok and e:find('columns 1..64, box 16..1024', 1, true), e)\n"
                              "assert(shell.contact_sheet(64, 16):count() == 0)"),
              "");
  }
}

TEST_F(ShellNumbersTest, LogMarksBelowTheFirstLineCountEveryLineAndMarksPastTheLastNone) {
  NKDbgPrintfW(u"hostile mark line\n");
  for (const HostileNumber& number : kHostileNumbers) {
    SCOPED_TRACE(number.script);
    const char* code = number.large ? "assert(#shell.log_lines(n, 'hostile mark line') == 0)"
                                    : "local lines = shell.log_lines(n, 'hostile mark line')\n"
                                      "assert(#lines == 1 and lines[1] == 'hostile mark line')";
    EXPECT_EQ(RunWith(number, code), "");
  }
}

TEST_F(ShellNumbersTest, TheExitStatusIsThePlainIntOfTheNumber) {
  for (const HostileNumber& number : kHostileNumbers) {
    SCOPED_TRACE(number.script);
    ASSERT_EQ(RunWith(number, "shell.set_exit_status(n)"), "");
    EXPECT_EQ(parvel::ScriptExitStatus(), number.asInt);
  }
  ASSERT_EQ(state_.Run("shell.set_exit_status(0)"), "");
}

void Post(dravik::DispatcherCall* call) {
  dravik::CThreadDispatcher* dispatcher = dravik::CThreadDispatcher::GetDispatcherForThread(0);
  dispatcher->Post(dispatcher->GetNextID(), call);
}

// Ends the stoppable run in progress.
class StopCall final : public dravik::DispatcherCall {
 public:
  void Invoke() override { dravik::CThreadDispatcher::GetDispatcherForThread(0)->StopLoop(); }
  void Dispose() override { delete this; }
};

// Posts `call` to the UI thread's dispatcher from another thread, a little later,
// once the wait is under way; the thread is joined after the wait.
std::thread PostLater(dravik::DispatcherCall* call) {
  return std::thread([call] {
    Sleep(50);
    Post(call);
  });
}

// Posts a call like itself again `left` times, a millisecond apart, then ends the
// process with status 0: only a wait that runs calls for longer than that gets there.
class ChainCall final : public dravik::DispatcherCall {
 public:
  explicit ChainCall(int left) : m_Left(left) {}
  void Invoke() override {
    if (m_Left == 0) _exit(0);
    Sleep(1);
    Post(new ChainCall(m_Left - 1));
  }
  void Dispose() override { delete this; }

 private:
  int m_Left;
};

// Waits of NaN or less than nothing end at once; larger waits than 2^32 - 1 ms are
// the longest, which only a call that the wait runs ends here.
TEST_F(ShellNumbersTest, WaitsOfNoTimeEndAtOnceAndLongerOnesWaitForTheirCalls) {
  for (const HostileNumber& number : kHostileNumbers) {
    SCOPED_TRACE(number.script);
    if (!number.large) {
      EXPECT_EQ(RunWith(number, "shell.run_for(n)\nassert(shell.run_until_stopped(n) == false)"), "");
      continue;
    }
    std::thread poster = PostLater(new StopCall);
    EXPECT_EQ(RunWith(number, "assert(shell.run_until_stopped(n) == true)"), "");
    poster.join();
    const std::string code = "shell.run_for(" + std::string(number.script) + ")";
    EXPECT_EQ(ChildExitStatus(RunInChild([&] {
                Post(new ChainCall(100));
                state_.Run(code.c_str());
                return 1;  // the wait ended before the chain did
              })),
              0);
  }
}

}  // namespace
