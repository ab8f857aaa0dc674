// The window table of a root: windows found by class, messages posted to a window
// of this process, of a separately started program and of an ended one, the class
// name and the foreground window.
#include <unistd.h>

#include <fstream>
#include <string>

#include "peer_program.h"
#include "platform/handles.h"
#include "platform/processes.h"
#include "platform/root.h"
#include "platform/threads.h"
#include "platform/wide.h"
#include "platform/windows.h"
#include "support/child_process.h"
#include "support/generous_wait.h"
#include "support/temp_root.h"

namespace {

using WindowsTest = TempRootTest;

TEST_F(WindowsTest, OwnWindowIsFoundByClassAndReceivesItsMessagesInOrder) {
  HWND window = CreateMessageWindow(u"Trawlix", nullptr);
  ASSERT_NE(window, nullptr);
  // The class name matches in any case, and a null title accepts a window whatever its title.
  EXPECT_EQ(FindWindowW(u"trawLIX", nullptr), window);
  EXPECT_EQ(FindWindowW(u"Other", nullptr), nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), static_cast<DWORD>(getpid()));

  // The negative lParam shows that the sign survives the way through the queue.
  ASSERT_TRUE(PostMessageW(window, WM_USER + 102, 1, -2));
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  MSG message{};
  ASSERT_TRUE(WaitWindowMessage(window, &message, kGenerousMs));
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, WM_USER + 102);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.lParam, -2);
  ASSERT_TRUE(WaitWindowMessage(window, &message, kGenerousMs));
  EXPECT_EQ(message.message, WM_CLOSE);
  // Each wait took its message out of the queue, so a look with no waiting time finds nothing.
  EXPECT_FALSE(WaitWindowMessage(window, &message, 0));

  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_EQ(FindWindowW(u"Trawlix", nullptr), nullptr);
  // The old handle value must be refused once its window is gone.
  EXPECT_FALSE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowsTest, ClassNameIsCutToTheBuffer) {
  HWND window = CreateMessageWindow(u"ZAVAlbumClass", u"ZAV Album");
  ASSERT_NE(window, nullptr);
  WCHAR name[64] = {};
  EXPECT_EQ(GetClassNameW(window, name, 64), 13);
  EXPECT_EQ(std::u16string(name), u"ZAVAlbumClass");
  WCHAR shortName[5] = {};
  // Five units hold four letters and the terminator, and the result counts the letters only.
  EXPECT_EQ(GetClassNameW(window, shortName, 5), 4);
  EXPECT_EQ(std::u16string(shortName), u"ZAVA");
  // When a title is given, it has to match as well as the class.
  EXPECT_EQ(FindWindowW(u"ZAVAlbumClass", u"ZAV Album"), window);
  EXPECT_EQ(FindWindowW(u"ZAVAlbumClass", u"other"), nullptr);
  DestroyWindow(window);
  EXPECT_EQ(GetClassNameW(window, name, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowsTest, MessagesReachAWindowOfASeparatelyStartedProgram) {
  ASSERT_TRUE(InstallPeerProgram());
  const std::string log = RootPath() + "/messages.txt";
  // The quotes keep the log path one argument even if it contains a space.
  const std::u16string command = u"window PeerClass \"" + platform::Utf8ToUtf16(log) + u"\"";
  ASSERT_TRUE(CreateProcessW(u"\\Windows\\PEER.EXE", command.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, nullptr));
  HWND window = nullptr;
  // CreateProcessW may return before the peer has made its window, so the lookup is repeated. The
  // lambda leaves the handle in window.
  ASSERT_TRUE(EventuallyTrue([&] { return (window = FindWindowW(u"PeerClass", nullptr)) != nullptr; }, 5));
  EXPECT_NE(GetWindowThreadProcessId(window, nullptr), static_cast<DWORD>(getpid()));

  ASSERT_TRUE(PostMessageW(window, WM_USER + 7, 42, -3));
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  // Messages arrive in order, so once WM_CLOSE has ended the window, the one posted before it has
  // been handled and the log can be read.
  EXPECT_TRUE(EventuallyTrue([&] { return !IsWindow(window); }, 5));
  std::ifstream file(log);
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  // WM_USER is 0x400, or 1024, and 7 more make 1031.
  EXPECT_EQ(line, "1031 42 -3");
  // The peer logs no line for WM_CLOSE.
  EXPECT_FALSE(std::getline(file, line));
}

TEST_F(WindowsTest, AWindowWhoseOwnerEndedIsGone) {
  // The child ends without destroying its window. Exit code 2 tells a failed creation apart, which
  // would otherwise make the lookup below succeed for the wrong reason.
  pid_t child = RunInChild([] { return CreateMessageWindow(u"Trawlix", nullptr) ? 0 : 2; });
  ASSERT_EQ(ChildExitStatus(child), 0);
  EXPECT_EQ(FindWindowW(u"Trawlix", nullptr), nullptr);
}

TEST_F(WindowsTest, ForegroundWindowIsTheLastMadeForegroundWhileItExists) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  HWND first = CreateMessageWindow(u"First", nullptr);
  HWND second = CreateMessageWindow(u"Second", nullptr);
  ASSERT_TRUE(SetForegroundWindow(first));
  EXPECT_EQ(GetForegroundWindow(), first);
  ASSERT_TRUE(SetForegroundWindow(second));
  EXPECT_EQ(GetForegroundWindow(), second);
  DestroyWindow(second);
  // The foreground does not fall back to the first window, although that one still exists.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  DestroyWindow(first);
}

TEST_F(WindowsTest, TwoRootsHaveTablesOfTheirOwn) {
  HWND window = CreateMessageWindow(u"Trawlix", nullptr);
  ASSERT_NE(window, nullptr);
  // Kept so that the same table can be reached again after the switch.
  const std::string first = platform::RootDirectory();
  platform::SetRootDirectory(RootPath() + "/other-root");
  EXPECT_EQ(FindWindowW(u"Trawlix", nullptr), nullptr);
  // A handle is good only in the table of its own root, even inside the process that made the
  // window.
  EXPECT_FALSE(PostMessageW(window, WM_CLOSE, 0, 0));
  platform::SetRootDirectory(first);
  // The window outlived the time under the other root, and its handle is unchanged.
  EXPECT_EQ(FindWindowW(u"Trawlix", nullptr), window);
  DestroyWindow(window);
}

}  // namespace
