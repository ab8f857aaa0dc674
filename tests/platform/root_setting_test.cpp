// The root's default comes from the environment. Each case runs in a child
// process, so that the process-wide root setting starts unchosen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/root.h"
#include "support/child_process.h"

namespace {

// Checks how the root directory is chosen: VISTOREL_ROOT first, then a folder below XDG_DATA_HOME
// or HOME, with SetRootDirectory above them all. InChild sets the variables and runs the check in
// the child, so neither the environment nor the chosen root reaches the parent or the next case.
// The folders lie below a scratch directory made and removed around each test.
class RootSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/vistorel-setting-XXXXXX";
    // mkdtemp replaces the X characters in place, so the path is copied to scratch_ only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  // Runs `check` in a child with the given environment; true when it held.
  template <typename Check>
  bool InChild(const char* root, const char* dataHome, const char* home, Check check) {
    const pid_t child = RunInChild([&] {
      // A null argument removes the variable, so that a setting inherited from the user's
      // environment can't decide the result.
      root ? setenv("VISTOREL_ROOT", root, 1) : unsetenv("VISTOREL_ROOT");
      dataHome ? setenv("XDG_DATA_HOME", dataHome, 1) : unsetenv("XDG_DATA_HOME");
      home ? setenv("HOME", home, 1) : unsetenv("HOME");
      return check() ? 0 : 1;
    });
    return ChildExitStatus(child) == 0;
  }

  std::string scratch_;
};

TEST_F(RootSettingTest, VistorelRootIsUsedAndCreated) {
  const std::string root = scratch_ + "/device/root";
  EXPECT_TRUE(InChild(root.c_str(), nullptr, scratch_.c_str(), [&] {
    return platform::RootDirectory() == root && std::filesystem::is_directory(root);
  }));
}

TEST_F(RootSettingTest, DefaultsBelowTheUsersDataFolder) {
  const std::string home = scratch_ + "/home";
  EXPECT_TRUE(InChild(nullptr, nullptr, home.c_str(), [&] {
    const std::string expected = home + "/.local/share/vistorel";
    return platform::RootDirectory() == expected && std::filesystem::is_directory(expected);
  }));
  const std::string dataHome = scratch_ + "/data";
  EXPECT_TRUE(InChild(nullptr, dataHome.c_str(), home.c_str(), [&] {
    return platform::RootDirectory() == dataHome + "/vistorel";
  }));
}

TEST_F(RootSettingTest, SetRootDirectoryOverridesTheEnvironment) {
  const std::string root = scratch_ + "/env";
  const std::string chosen = scratch_ + "/chosen";
  EXPECT_TRUE(InChild(root.c_str(), nullptr, nullptr, [&] {
    platform::SetRootDirectory(chosen);
    // The overridden folder must not even be created.
    return platform::RootDirectory() == chosen && !std::filesystem::exists(root);
  }));
}

}  // namespace
