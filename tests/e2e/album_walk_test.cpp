// The main job's walk through a folder as a person meets it: files the album cannot
// show, two runs at once, an output folder it cannot write, reruns, interruptions, and
// what the job tells about all of it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "album_folder.h"
#include "album_run.h"
#include "platform/windows.h"
#include "support/generous_wait.h"

namespace {

namespace fs = std::filesystem;

class AlbumWalkTest : public AlbumRunTest {
 protected:
  void SetUp() override {
    AlbumRunTest::SetUp();
    ASSERT_TRUE(e2e::WriteWalkFolder(photos_.string()));
  }

  // The summary's line of a whole walk of the folder.
  static std::string WholeWalk() {
    return "items: " + std::to_string(e2e::kWalkItems) +
           ", decoded: " + std::to_string(e2e::kWalkItems - static_cast<int>(e2e::WalkBrokenFiles().size())) +
           ", failed: " + std::to_string(e2e::WalkBrokenFiles().size());
  }
};

// The decode thread fails the broken files in its pass beyond the first window and
// says nothing of them then; the walk asks instead of waiting for word. A run that
// waited for each of them would pass the bound.
TEST_F(AlbumWalkTest, BrokenFilesAfterTheFirstWindowDoNotStallTheWalk) {
  const ShellOutcome run = RunAlbum(photos_, 60);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("no word from the decode thread"), std::string::npos) << run.out;
  for (const e2e::BrokenFile& file : e2e::WalkBrokenFiles())
    EXPECT_NE(run.out.find(file.name + ": skipped"), std::string::npos) << file.name << "\n" << run.out;
}

// The first run is held still in the middle of its walk while a second run over
// another folder starts on the same root: the second says so and ends, and the first
// then walks all of its own items.
TEST_F(AlbumWalkTest, ASecondRunOnTheSameRootSaysSoAndLeavesTheFirstAlone) {
  const fs::path other = fs::path(RootPath()) / "user" / "other";
  ASSERT_TRUE(e2e::WriteAlbumFolder(other.string()));
  const ShellLaunch first = AlbumLaunch(photos_, 0);
  const pid_t running = StartShell(first);
  ASSERT_GT(running, 0);
  const bool scanning = EventuallyTrue([] { return FindWindowW(u"Trawlix", nullptr) != nullptr; });
  kill(running, SIGSTOP);
  ShellLaunch second = AlbumLaunch(other, 120);
  second.outPath = RootPath() + "/second-stdout.txt";
  second.errPath = RootPath() + "/second-stderr.txt";
  const ShellOutcome refused = RunShell(second);
  kill(running, SIGCONT);
  const ShellOutcome done = FinishShell(running, first);
  ASSERT_TRUE(scanning);

  EXPECT_GT(refused.status, 0) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("another album run is using the root " + RootPath() +
                             " (VISTOREL_ROOT); wait for it to end or set VISTOREL_ROOT to another folder"),
            std::string::npos)
      << refused.err;
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find(WholeWalk()), std::string::npos) << done.out;
}

}  // namespace
