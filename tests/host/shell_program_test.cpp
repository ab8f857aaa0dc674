// The shell program started as a real process on small scripts.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows.h"
#include "support/generous_wait.h"
#include "support/shell_process.h"
#include "support/test_images.h"

namespace {

// Runs the built shell as a child process on scripts that a test writes into its root, then judges
// it by exit status, stdout and stderr. Start and Finish are separate so that a test can act while
// the child runs, by looking for its window or sending it a signal; Run joins the two for the
// others. A failed assert in a script is a script error, so it shows up here as a nonzero status
// with its message in outcome.err.
class ShellProgramTest : public ShellRootTest {
 protected:
  // Runs parvelshell with `arguments`, its output into files of the root.
  ShellOutcome Run(const std::vector<std::string>& arguments) { return Finish(Start(arguments)); }

  pid_t Start(const std::vector<std::string>& arguments) { return StartShell(LaunchOnRoot(PARVELSHELL, arguments)); }
  // The launch given here has no arguments, since the child already has its own. It names the same
  // program and root as the one in Start, and the two must go on agreeing.
  ShellOutcome Finish(pid_t child) { return FinishShell(child, LaunchOnRoot(PARVELSHELL, {})); }
};

TEST_F(ShellProgramTest, RunsAScriptWithItsArgumentsAgainstTheService) {
  // The arguments reach the script both in the table arg and as the chunk's `...`, and the
  // script's own path is not counted: arg[1] is "first". The wait of 1 ms returns false because
  // nothing stops it before its time is up.
  const std::string script = Write("album.lua",
                                   "assert(arg[1] == 'first' and arg[2] == 'second')\n"
                                   "local a, b = ...\n"
                                   "assert(a == 'first' and b == 'second')\n"
                                   "assert(require('vistorel_svc') == 'vistorel_svc')\n"
                                   "assert(PARVEL_PLATFORM_KERAV == 5)\n"
                                   "assert(swig_type(Image()) == 'dravik::Image *')\n"
                                   "assert(shell.run_until_stopped(1) == false)\n"
                                   "assert(type(shell.counted_bytes()) == 'number')\n"
                                   "print('script done')\n");
  const ShellOutcome outcome = Run({script, "first", "second"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("script done"), std::string::npos);
}

// The word "inner" is not part of the message "album broke", so finding it shows that the
// traceback names the function that raised the error. That needs the traceback to be taken before
// the stack unwinds; afterwards the frame of inner is gone.
TEST_F(ShellProgramTest, AScriptErrorPrintsItsMessageAndTracebackAndFails) {
  const std::string script = Write("broken.lua",
                                   "local function inner() error('album broke') end\n"
                                   "inner()\n");
  const ShellOutcome outcome = Run({script});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("album broke"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("stack traceback"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("inner"), std::string::npos) << outcome.err;
}

// The script checks that the count is above zero, so that the balance cannot hold merely because
// nothing was counted. It releases nothing itself: what the loaded service took has to be given
// back as the shell ends.
TEST_F(ShellProgramTest, TheServicesCountedBytesEndWhereTheyStarted) {
  const std::string script = Write("count.lua",
                                   "require 'vistorel_svc'\n"
                                   "assert(shell.counted_bytes() > 0)\n");
  const ShellOutcome outcome = Run({script});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ExpectCountedBytesBalance(outcome.err);
}

TEST_F(ShellProgramTest, TheLogWatchSeesTheUsageReportThatTheShellReads) {
  const std::string log = RootPath() + "/debug.log";
  // The first mark is taken after the service is loaded, so lines of the loading do not count. The
  // one call of counted_bytes between mark and search must then yield exactly one report line. A
  // mark taken after that line finds none, which shows that a mark hides what came before it. The
  // find with `true` compares plain text, not a Lua pattern.
  const std::string script = Write("watch.lua",
                                   "assert(shell.log_to_file(arg[1]))\n"
                                   "require 'vistorel_svc'\n"
                                   "local report = 'Name: VistorelService , Used size:'\n"
                                   "local mark = shell.log_mark()\n"
                                   "assert(shell.counted_bytes() > 0)\n"
                                   "local lines = shell.log_lines(mark, report)\n"
                                   "assert(#lines == 1, 'the watch saw the usage report ' .. #lines .. ' times')\n"
                                   "assert(lines[1]:find(report, 1, true))\n"
                                   "assert(#shell.log_lines(shell.log_mark(), report) == 0)\n"
                                   "print('watched')\n");
  const ShellOutcome outcome = Run({script, log});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("watched"), std::string::npos);
  // The same report must also be in the file that log_to_file opened. The file is read after the
  // shell has ended.
  EXPECT_NE(ReadWholeFile(log).find("Name: VistorelService , Used size:"), std::string::npos);
  ExpectCountedBytesBalance(outcome.err);
}

// Loading the real library registers the service's log zone, 73 "Photo", so the
// service's lines carry its name.
TEST_F(ShellProgramTest, TheServicesLinesCarryItsLogZone) {
  // The mark follows the loading, so the line found comes from constructing the facade. With no
  // match, `[1]` is nil and the assert names the cause. The line is printed because the test looks
  // for its "[Photo]" prefix in the shell's stdout.
  const std::string script = Write("zone.lua",
                                   "require 'vistorel_svc'\n"
                                   "local mark = shell.log_mark()\n"
                                   "local f = ZAVVistorel()\n"
                                   "f:DeInit()\n"
                                   "local line = shell.log_lines(mark, 'Parvel::Services::Vistorel::ZAVVistorel::ZAVVistorel')[1]\n"
                                   "assert(line, 'no line of the facade')\n"
                                   "print(line)\n");
  ShellLaunch launch = LaunchOnRoot(PARVELSHELL, {script});
  // An environment variable belongs to the launch, and Run takes only arguments, so this test
  // fills in the launch itself and passes it to RunShell.
  launch.variables = {"VISTOREL_DEBUG_OUTPUT=0"};
  const ShellOutcome outcome = RunShell(launch);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("[Photo]Parvel::Services::Vistorel::ZAVVistorel::ZAVVistorel"), std::string::npos)
      << outcome.out << outcome.err;
}

// A settings file may hold comment lines beside its `name = value` lines. One that does not exist
// ends the shell with status 2, not with the 1 of a failing script.
TEST_F(ShellProgramTest, SettingsReachTheServicesStore) {
  const std::string settings = Write("shell.conf", "# the shell's settings\nVGAParvel = true\n");
  const std::string script = Write("noop.lua", "require 'vistorel_svc'\n");
  EXPECT_EQ(Run({"--settings", settings, script}).status, 0);
  EXPECT_EQ(Run({"--settings", RootPath() + "/missing.conf", script}).status, 2);
}

TEST_F(ShellProgramTest, TheShellOwnsItsWindowWhileItRuns) {
  const std::string running = RootPath() + "/running", release = RootPath() + "/release";
  // Two files serve as signals between the processes: the script writes the first once it runs,
  // then looks for the second between short waits. It gives up with an error after 4000 waits of 5
  // ms, about 20 seconds, so a test that stops early does not leave the shell running for good.
  const std::string script = Write("window.lua",
                                   "local f = io.open(arg[1], 'w') f:write('x') f:close()\n"
                                   "for i = 1, 4000 do\n"
                                   "  local r = io.open(arg[2]) if r then r:close() return end\n"
                                   "  shell.run_for(5)\n"
                                   "end\n"
                                   "error('never released')\n");
  const pid_t child = Start({script, running, release});
  ASSERT_GT(child, 0);
  // Waits for content and not just for the file, as opening it for writing creates it before the
  // "x" is in it.
  EXPECT_TRUE(EventuallyTrue([&] { return !ReadWholeFile(running).empty(); }, 5));
  const HWND window = FindWindowW(u"ParvelShell", nullptr);
  // These checks are EXPECT, not ASSERT: after a failure the test must still write the release
  // file and collect the child.
  EXPECT_NE(window, nullptr);
  EXPECT_EQ(GetForegroundWindow(), window);
  std::ofstream(release) << "x";
  EXPECT_EQ(Finish(child).status, 0);
  // Asked only after Finish has returned, when the shell's process is over; the handle was taken
  // while it still ran.
  EXPECT_FALSE(IsWindow(window)) << "the window ends with the shell";
}

// The same image is written twice, and the extension of the path decides the format. An Image that
// has loaded nothing is refused.
TEST_F(ShellProgramTest, AScriptWritesAnImageToAFile) {
  const std::string png = RootPath() + "/picture.png", bmp = RootPath() + "/picture.bmp";
  // A 2 x 1 BMP of 24 bits per pixel, built by the script.
  const std::string script = Write("image.lua",
                                   "local bytes = string.char(66, 77, 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, "
                                   "0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 19, 11, 0, 0, 19, "
                                   "11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0)\n"
                                   "local image = Image()\n"
                                   "assert(image:LoadMemory(bytes))\n"
                                   "assert(image:GetWidth() == 2)\n"
                                   "assert(shell.write_image(image, arg[1]))\n"
                                   "assert(shell.write_image(image, arg[2]))\n"
                                   "assert(not shell.write_image(Image(), arg[1] .. '.empty.png'))\n");
  const ShellOutcome outcome = Run({script, png, bmp});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // A PNG file has one byte before its letters, hence the offset of 1; a BMP file starts with its
  // two letters.
  EXPECT_EQ(ReadWholeFile(png).substr(1, 3), "PNG");
  EXPECT_EQ(ReadWholeFile(bmp).substr(0, 2), "BM");
  // A missing file reads as empty too, so this holds whether the refused write made no file or an
  // empty one.
  EXPECT_TRUE(ReadWholeFile(png + ".empty.png").empty());
}

// The first SIGINT or SIGTERM ends the wait in progress and lets the script finish and
// choose its exit status; the service is stopped as after any script. A signal sent
// twice at once, as timeout(1) sends it to the shell and to its group, is one
// interruption.
TEST_F(ShellProgramTest, AnInterruptionEndsTheWaitAndTheScriptFinishesWithItsStatus) {
  struct Interruption {
    int signal;
    int times;
  };
  for (const Interruption interruption : {Interruption{SIGINT, 1}, Interruption{SIGTERM, 1}, Interruption{SIGTERM, 2}}) {
    const int signal = interruption.signal;
    SCOPED_TRACE(std::to_string(signal) + " sent " + std::to_string(interruption.times) + " times");
    const std::string ready = RootPath() + "/ready";
    // The file left by the round before would end the wait for readiness at once, and the signal
    // could then reach a shell whose script has not started.
    std::filesystem::remove(ready);
    // The wait of 600000 ms is ten minutes, so in practice the signal is what ends it. It returns
    // false, as after a timeout, and shell.interrupted() tells the two apart. The later
    // run_for(300) must still work; with two signals, the second comes about 50 ms after the first
    // and so falls into this closing work, which it must not cut short.
    const std::string script = Write("interrupted.lua",
                                     "assert(not shell.interrupted())\n"
                                     "io.open(arg[1], 'w'):close()\n"
                                     "local stopped = shell.run_until_stopped(600000)\n"
                                     "assert(not stopped and shell.interrupted())\n"
                                     "shell.run_for(300) -- the work that finishes the run\n"
                                     "print('finished after the interruption')\n"
                                     "shell.set_exit_status(130)\n");
    const pid_t child = Start({script, ready});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(EventuallyTrue([&] { return std::filesystem::exists(ready); }));
    for (int i = 0; i < interruption.times; ++i) {
      // A moment between the two, so that they do not merge into one pending signal.
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(kill(child, signal), 0);
    }
    const ShellOutcome outcome = Finish(child);
    // Both signals give the same 130, because the status is the script's choice and is not derived
    // from the signal.
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_NE(outcome.out.find("finished after the interruption"), std::string::npos);
    ExpectCountedBytesBalance(outcome.err);
  }
}

// The script engine raises its errors as C++ exceptions of the system's runtime. One
// raised inside the service (a wrapper refusing its object) crosses the service's
// frames to the engine's protected call: the script gets false and the message, also
// from inside a handler of an event that the service fires, where an unprotected one
// ends only that handler.
TEST_F(ShellProgramTest, ScriptErrorsRaisedInsideTheServiceReachTheScript) {
  WriteDeviceFile(u"\\My Documents\\My Pictures\\photo.jpg",
                  [] {
                    const test_images::Bytes jpeg = test_images::EncodeJpeg(test_images::Quadrants(64, 48));
                    return std::string(jpeg.begin(), jpeg.end());
                  }());
  // The media list names the photo written above, so that Init has a picture to decode and
  // OnFinishDecode fires.
  WriteDeviceFile(u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db",
                  Utf16LeBytes(u"\uFEFF\\My Documents\\My Pictures\\photo.jpg:0:0\r\n"));
  // The first two calls lack a proper object: one passes nothing, the other the number 5. In the
  // first handler, pcall stores its result in `inside`, then the bare f.GetImage() raises. If that
  // error did not end the handler, `inside` would become 'went on' and the check for a table would
  // fail. The early return keeps a later event from overwriting the result. The second handler
  // must still run, since it sets `after` and stops the wait; without it the wait would end after
  // 20 seconds with false.
  const std::string script = Write("errors.lua",
                                   "require 'vistorel_svc'\n"
                                   "local f = ZAVVistorel()\n"
                                   "local ok, message = pcall(f.GetImageCount)\n"
                                   "assert(ok == false and message == 'Invalid argument 1', tostring(message))\n"
                                   "ok, message = pcall(f.GetImage, 5, 0)\n"
                                   "assert(ok == false and message == 'Invalid argument 1', tostring(message))\n"
                                   "local inside, after\n"
                                   "f.OnFinishDecode:Connect(function(index)\n"
                                   "  if inside then return end\n"
                                   "  inside = {pcall(f.GetImage, nil, index)}\n"
                                   "  f.GetImage()\n"
                                   "  inside = 'went on'\n"
                                   "end)\n"
                                   "f.OnFinishDecode:Connect(function() after = true shell.stop() end)\n"
                                   "assert(f:Init(0))\n"
                                   "assert(shell.run_until_stopped(20000), 'no decode finished')\n"
                                   "assert(type(inside) == 'table', tostring(inside))\n"
                                   "assert(inside[1] == false and inside[2] == 'Invalid argument 1', tostring(inside[2]))\n"
                                   "assert(after)\n"
                                   "f:DeInit()\n"
                                   "print('caught')\n");
  const ShellOutcome outcome = Run({script});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("caught"), std::string::npos) << outcome.err;
  ExpectCountedBytesBalance(outcome.err);
}

// Status 2 stands for a shell that could not start, with no script named or no service library to
// load; a script path that cannot be opened gives 1, like a script that fails. The last case
// passes a real, empty script, so that only the library can be the cause.
TEST_F(ShellProgramTest, AMissingScriptOrServiceFailsToStart) {
  EXPECT_EQ(Run({}).status, 2);
  EXPECT_EQ(Run({RootPath() + "/absent.lua"}).status, 1);
  EXPECT_EQ(Run({"--service", RootPath() + "/libnothing.so", Write("x.lua", "")}).status, 2);
}

}  // namespace
