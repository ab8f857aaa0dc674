// Programs started by device path: the program below the root found whatever the
// case, its arguments split as Windows splits a command line and never given to a
// shell, and the refusals.
#include <fstream>
#include <string>
#include <vector>

#include "peer_program.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/processes.h"
#include "platform/threads.h"
#include "platform/wide.h"
#include "support/generous_wait.h"
#include "support/temp_root.h"

namespace {

class ProcessesTest : public TempRootTest {
 protected:
  void SetUp() override {
    // The peer is linked below the current root directory, so the base class has to set up first.
    TempRootTest::SetUp();
    ASSERT_TRUE(InstallPeerProgram());
  }
  // The arguments that the peer received after "args <file>", once it has written them.
  static std::vector<std::string> ArgumentsFrom(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in;
    // The start does not wait for the program, so the file is polled for every 5 ms. The peer
    // writes under a temporary name and renames at the end, so a file that opens is already
    // complete. Running out of time gives an empty list.
    for (DWORD waited = 0; waited < kGenerousMs && !in.is_open(); waited += 5) {
      in.open(file);
      if (!in.is_open()) Sleep(5);
    }
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The text that follows the output file on the command line, and the arguments the peer should
// then receive. The peer writes one a line, so no argument may contain a line break.
struct SplitCase {
  const char16_t* arguments;
  std::vector<std::string> expected;
};

TEST_F(ProcessesTest, CommandLineIsSplitAsWindowsSplitsItAndNeverReachesAShell) {
  const SplitCase cases[] = {
      {u"a b\t c", {"a", "b", "c"}},
      {u"\"two words\" x", {"two words", "x"}},
      {u"a\\\"b", {"a\"b"}},
      {u"\"a\\\\\" b", {"a\\", "b"}},
      {u"c:\\dir\\file", {"c:\\dir\\file"}},
      {u"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {u"$(touch pwned) ; rm -rf x | `id` > out", {"$(touch", "pwned)", ";", "rm", "-rf", "x", "|", "`id`", ">", "out"}},
      {u"", {}},
  };
  int n = 0;
  for (const SplitCase& c : cases) {
    // A new file for each case, so that the polling cannot pick up the output of the case before.
    const std::string file = RootPath() + "/args" + std::to_string(n++);
    // The quotes keep the output path one argument even if it contains blanks.
    const std::u16string command = u"args \"" + platform::Utf8ToUtf16(file) + u"\" " + c.arguments;
    // The peer was linked as \windows\Peer.exe, so this spelling also tests that case is ignored.
    ASSERT_TRUE(CreateProcessW(u"\\WINDOWS\\peer.exe", command.c_str(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                               nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ArgumentsFrom(file), c.expected) << platform::Utf16ToUtf8(c.arguments);
  }
  // Run by a shell in the root directory, the touch above would have left this file.
  EXPECT_EQ(GetFileAttributesW(u"\\pwned"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ProcessesTest, ShellExecuteStartsTheProgramWithItsParameters) {
  const std::string file = RootPath() + "/shell";
  const std::u16string parameters = u"args \"" + platform::Utf8ToUtf16(file) + u"\" -mode:gizmo -show:mini";
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.lpFile = u"\\windows\\Peer.exe";
  info.lpParameters = parameters.c_str();
  info.nShow = SW_MINIMIZE;
  ASSERT_TRUE(ShellExecuteEx(&info));
  EXPECT_EQ(ArgumentsFrom(file), (std::vector<std::string>{"-mode:gizmo", "-show:mini"}));
}

TEST_F(ProcessesTest, RefusedStarts) {
  SHELLEXECUTEINFO info{};
  // The program named here exists, so the size alone causes the refusal. With the size put right,
  // the missing file is the only cause left for the second one.
  info.cbSize = 60;
  info.lpFile = u"\\windows\\Peer.exe";
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.cbSize = sizeof(info);
  info.lpFile = u"\\windows\\Missing.exe";
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // The program has to come in the first argument. An empty or null one is refused, and it is not
  // taken from the command line instead, even when that names a program that exists.
  EXPECT_FALSE(CreateProcessW(u"", u"x", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CreateProcessW(nullptr, u"\\windows\\Peer.exe", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                              nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A file that is not a program.
  HANDLE file = CreateFileW(u"\\windows\\notes.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  // The file must really exist, so that the refusal below is about its not being a program and not
  // about a missing file.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(CreateProcessW(u"\\windows\\notes.txt", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                              nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A path that leaves the root.
  EXPECT_FALSE(CreateProcessW(u"\\..\\..\\bin\\sh", u"-c true", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                              nullptr));
}

}  // namespace
