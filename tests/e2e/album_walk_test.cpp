// The main job's walk through a folder as a person meets it: files the album cannot
// show, two runs at once, an output folder it cannot write, reruns, interruptions, and
// what the job tells about all of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "album_folder.h"
#include "album_run.h"
#include "platform/windows.h"
#include "support/generous_wait.h"

namespace {

namespace fs = std::filesystem;
using e2e::WaitForText;

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class AlbumWalkTest : public e2e::AlbumRunTest {
 protected:
  void SetUp() override {
    AlbumRunTest::SetUp();
    ASSERT_TRUE(e2e::WriteWalkFolder(photos_.string()));
  }

  // Runs the job into out_ made read-only: by its mode, or, for a user whom modes do
  // not stop (root), mounted read-only in a mount namespace of the job's own. False
  // when neither can be had.
  bool RunIntoReadOnlyFolder(ShellOutcome* outcome) {
    ShellLaunch launch = AlbumLaunch(photos_, 120);
    fs::permissions(out_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (access(out_.c_str(), W_OK) == 0) {
      const std::vector<std::string> mounted = {
          "--mount", "sh", "-c", "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
          out_.string()};
      ShellLaunch probe = launch;
      probe.program = "/usr/bin/unshare";
      probe.arguments = mounted;
      probe.arguments.push_back("/bin/true");
      if (RunShell(probe).status != 0) return false;
      launch.arguments.insert(launch.arguments.begin(), launch.program);
      launch.arguments.insert(launch.arguments.begin(), mounted.begin(), mounted.end());
      launch.program = "/usr/bin/unshare";
    }
    *outcome = RunShell(launch);
    fs::permissions(out_, fs::perms::owner_write, fs::perm_options::add);
    return true;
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

// A file that cannot be written ends the job at once, said in one line that names the
// file and why, with a status that says it failed; the PNG writer prints nothing.
TEST_F(AlbumWalkTest, AFileThatCannotBeWrittenEndsTheJobWithOneLineAndAFailure) {
  ShellOutcome readOnly;
  if (RunIntoReadOnlyFolder(&readOnly)) {
    EXPECT_GT(readOnly.status, 0) << readOnly.out << readOnly.err;
    const std::string line = "cannot write " + (out_ / "debug.log").string() + ": ";
    EXPECT_NE(readOnly.err.find(line), std::string::npos) << readOnly.err;
    EXPECT_EQ(readOnly.out.find("written to"), std::string::npos) << readOnly.out;
  } else {
    ADD_FAILURE() << "no read-only folder can be had here";
  }
  // A disk that is full: the sheet's file is the device that takes no byte.
  fs::create_symlink("/dev/full", out_ / "contact-sheet.png");
  ShellOutcome full = RunAlbum(photos_, 120);
  EXPECT_GT(full.status, 0) << full.out << full.err;
  EXPECT_NE(full.err.find("cannot write " + (out_ / "contact-sheet.png").string() + ": No space left on device"),
            std::string::npos)
      << full.err;
  EXPECT_EQ(full.err.find("libpng"), std::string::npos) << full.err;
  for (const ShellOutcome* outcome : {&readOnly, &full}) EXPECT_EQ(Occurrences(outcome->err, "cannot write"), 1u);
}

// Output files keep the item's name, letters beyond ASCII and all, without its own
// extension.
TEST_F(AlbumWalkTest, OutputFilesKeepTheItemsNameInUtf8WithoutItsExtension) {
  const ShellOutcome run = RunAlbum(photos_, 120);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The last item once the broken files have left the list.
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03d-", e2e::kWalkItems - static_cast<int>(e2e::WalkBrokenFiles().size()) - 1);
  const std::string name = prefix + fs::path(e2e::kWalkUtf8Name).stem().string() + ".png";
  EXPECT_TRUE(fs::is_regular_file(out_ / "textures" / name)) << run.out;
  EXPECT_TRUE(fs::is_regular_file(out_ / "full" / name)) << run.out;
}

// SIGTERM in the middle of the walk (as Ctrl-C's SIGINT): the walk stops after the
// item in hand, the sheet and the summary of what was done are written, and the job
// says it was interrupted by its status. The output comes a line at a time, so the
// walk's first line is there while it goes on.
TEST_F(AlbumWalkTest, AnInterruptionEndsTheWalkWithTheSheetAndTheSummary) {
  const ShellLaunch launch = AlbumLaunch(photos_, 0);
  const pid_t running = StartShell(launch);
  ASSERT_GT(running, 0);
  const bool walking = WaitForText(launch.outPath, "[0] ", 60);
  kill(running, SIGTERM);
  const ShellOutcome run = FinishShell(running, launch);
  ASSERT_TRUE(walking) << run.out;
  EXPECT_EQ(run.status, 130) << run.out << run.err;
  EXPECT_NE(run.out.find("interrupted: the walk stopped with "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("items: "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(WholeWalk()), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_regular_file(out_ / "contact-sheet.png"));
}

// Each kind of file that the album cannot show is told by its own reason, the
// imaging kit's, in the walk's line and in the summary.
TEST_F(AlbumWalkTest, EachKindOfBrokenFileGetsItsOwnReason) {
  const ShellOutcome run = RunAlbum(photos_, 120);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const e2e::BrokenFile& file : e2e::WalkBrokenFiles()) {
    EXPECT_NE(run.out.find(file.name + ": skipped (" + file.reason + ")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  failed: " + file.name + ": " + file.reason + "\n"), std::string::npos) << run.out;
  }
}

// The cache hits count the items that entries of earlier runs served: none on a fresh
// root, although the walk's later decodes find the entries that its first ones saved;
// every shown item on the second run.
TEST_F(AlbumWalkTest, CacheHitsCountOnlyWhatEarlierRunsLeft) {
  const ShellOutcome cold = RunAlbum(photos_, 120);
  ASSERT_EQ(cold.status, 0) << cold.out << cold.err;
  EXPECT_NE(cold.out.find("image cache hits: 0\n"), std::string::npos) << cold.out;
  const ShellOutcome warm = RunAlbum(photos_, 120);
  ASSERT_EQ(warm.status, 0) << warm.out << warm.err;
  const int shown = e2e::kWalkItems - static_cast<int>(e2e::WalkBrokenFiles().size());
  EXPECT_NE(warm.out.find("image cache hits: " + std::to_string(shown) + " (served from the shared image cache"),
            std::string::npos)
      << warm.out;
  EXPECT_EQ(warm.out.find("more items than the image cache"), std::string::npos) << warm.out;
}

// A folder of more photos than the album's list holds: the job says how many the folder
// holds and that the list holds the first 99, and that a second run cannot be served
// from the image cache of 94 entries.
// A folder of its own, without the walk's photos.
class AlbumBeyondTheListTest : public e2e::AlbumRunTest {};

TEST_F(AlbumBeyondTheListTest, AFolderBeyondTheListSaysHowManyItHoldsAndWhatTheListHolds) {
  ASSERT_TRUE(e2e::WritePhotos(photos_.string(), 101));
  const ShellOutcome run = RunAlbum(photos_, 300);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("101 photos and videos in " + photos_.string() + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the album's list holds the first 99 of them\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("items: 99, decoded: 99, failed: 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the list holds more items than the image cache's 94 entries: a second run cannot be "
                         "served from the cache"),
            std::string::npos)
      << run.out;
}

// A rerun into the same output folder leaves what it wrote itself, and a person's own
// files, but nothing of an earlier run: here the first photo has gone from the folder,
// and every later item's files have new names.
TEST_F(AlbumWalkTest, ARerunRemovesWhatEarlierRunsWroteAndNothingElse) {
  ASSERT_EQ(RunAlbum(photos_, 120).status, 0);
  ASSERT_TRUE(fs::is_regular_file(out_ / "textures" / "000-a00.png"));
  fs::remove(photos_ / "a00.jpg");
  WriteDeviceFile(u"\\user\\album-out\\notes.txt", "mine");
  WriteDeviceFile(u"\\user\\album-out\\textures\\mine.png", "mine too");
  const ShellOutcome rerun = RunAlbum(photos_, 120);
  ASSERT_EQ(rerun.status, 0) << rerun.out << rerun.err;

  EXPECT_FALSE(fs::exists(out_ / "textures" / "000-a00.png"));
  EXPECT_FALSE(fs::exists(out_ / "full" / "000-a00.png"));
  EXPECT_TRUE(fs::is_regular_file(out_ / "textures" / "000-a01.png"));
  EXPECT_TRUE(fs::is_regular_file(out_ / "notes.txt"));
  EXPECT_TRUE(fs::is_regular_file(out_ / "textures" / "mine.png"));
  // One texture an item the rerun showed, beside the person's own.
  const int shown = e2e::kWalkItems - static_cast<int>(e2e::WalkBrokenFiles().size()) - 1;
  EXPECT_EQ(std::distance(fs::directory_iterator(out_ / "textures"), fs::directory_iterator()), shown + 1);
}

// A run that goes well says what a person needs and nothing else: no lines of the
// photo stack, of the scanner or of the service's counted bytes (those go to the log
// when the bytes balance), a photo turned on its side in plain words, no thumbnail's
// size for a video's, and at the end the time taken and where the sheet is.
TEST_F(AlbumWalkTest, AGoodRunSaysWhatAPersonNeedsAndNothingElse) {
  const ShellOutcome run = RunAlbum(photos_, 120);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* noise : {"stack item", "Trawlix", "counted bytes", "turned 270"})
    EXPECT_EQ(run.out.find(noise), std::string::npos) << noise << "\n" << run.out;
  ASSERT_NO_FATAL_FAILURE(ExpectCountedBytesBalance(ReadWholeFile((out_ / "debug.log").string())));
  EXPECT_NE(run.out.find("a00.jpg: texture 256x256 (buffer, source 96x72), whole picture shown 96x72 on its side"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("c-clip.mp4: texture 256x256 (buffer, video), "), std::string::npos) << run.out;
  const std::string end = "written to " + out_.string() + " in ";
  const std::size_t written = run.out.find(end);
  ASSERT_NE(written, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(run.out.find('\n', written)),
            "\ncontact sheet: " + (out_ / "contact-sheet.png").string() + "\n");
}

}  // namespace
