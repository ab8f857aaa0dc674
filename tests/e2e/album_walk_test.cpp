// The main job's walk through a folder as a person meets it: files the album cannot
// show, two runs at once, an output folder it cannot write, reruns, interruptions, and
// what the job tells about all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "album_folder.h"
#include "album_run.h"

namespace {

namespace fs = std::filesystem;

class AlbumWalkTest : public AlbumRunTest {
 protected:
  void SetUp() override {
    AlbumRunTest::SetUp();
    ASSERT_TRUE(e2e::WriteWalkFolder(photos_.string()));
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

}  // namespace
