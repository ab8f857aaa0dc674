// The photo stack run end to end by the shell program: a script builds the stack
// with the engine's classes and the service's layout, scrolls it and prints what
// the items show, on the screen and with the settings the test gives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_root.h"

extern char** environ;

namespace {

constexpr const char* kStackScript = R"(
require 'vistorel_svc'
local layout = AlbumPathLayout()
local list = ItemList()
for i = 0, 9 do
  local item = ListItem('photo' .. i)
  item:AddChild(GLESSprite2D('edgeShadowSprit'))
  item:AddChild(GLESSprite2D('WhiteBoard', 256, 128))
  list:AddItem(item)
end
list:SetLayout(layout)
for _, head in ipairs({0, 4}) do
  layout:SetScrollOffset(0, head * 100, 0)
  local line = 'head ' .. list:GetHeadIndex() .. ' rows'
  for k = 0, 5 do
    local _, y = list:GetItem(head + k):GetPosition()
    line = line .. ' ' .. y
  end
  print(line)
end
local item = list:GetItem(5)
print('tilt ' .. item:GetAngle() .. ' shadow ' .. item:FindAsset('edgeShadowSprit'):GetAlpha() ..
      ' multisampling ' .. tostring(item:FindAsset('WhiteBoard'):GetMultiSampling()))
)";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class StackShellTest : public TempRootTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = RootPath() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Runs the shell on the stack script, on a screen of `screen` ("WxH").
  Outcome RunStack(const std::string& screen, const std::string& settings) {
    const std::string script = Write("stack.lua", kStackScript);
    const std::string conf = Write("shell.conf", settings);
    const std::string out = RootPath() + "/out.txt", err = RootPath() + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> arguments{PARVELSHELL, "--settings", conf, script};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"VISTOREL_ROOT=" + RootPath(), "VISTOREL_SCREEN=" + screen};
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, "VISTOREL_ROOT=", 14) != 0 && std::strncmp(*entry, "VISTOREL_SCREEN=", 16) != 0 &&
          std::strncmp(*entry, "PARVEL_SETTING_", 15) != 0)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    Outcome outcome;
    pid_t child = 0;
    if (posix_spawn(&child, PARVELSHELL, &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      if (waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    return outcome;
  }

  static void ExpectCountedBytesBalance(const std::string& err) {
    long long start = -1, end = -2;
    const auto at = err.find("service counted bytes: ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "service counted bytes: %lld at the start, %lld at the end", &start, &end),
              2);
    EXPECT_EQ(start, end);
  }
};

TEST_F(StackShellTest, TheStackFollowsTheScreenAndTheStore) {
  struct Case {
    const char* screen;
    const char* settings;
    const char* rows0;
    const char* rows4;
    const char* last;
  };
  const Case cases[] = {
      {"480x800", "", "head 0 rows 80 -80 -90 -100 -110 500", "head 4 rows 80 -80 -90 -100 -110 500",
       "tilt -93 shadow 61 multisampling true"},
      {"320x480", "", "head 0 rows 80 -60 -70 -80 -90 500", "head 4 rows 80 -60 -70 -80 -90 500",
       "tilt -93 shadow 61 multisampling true"},
      {"480x800", "VGAParvel = true\n", "head 0 rows 23 -130 -140 -150 -160 500",
       "head 4 rows 23 -130 -140 -150 -160 500", "tilt -87 shadow 58 multisampling true"},
      {"480x800", "EnableLandscape = true\nOrientation = landscape\n", "head 0 rows 55 -60 -70 -80 -90 500",
       "head 4 rows 55 -60 -70 -80 -90 500", "tilt -93 shadow 61 multisampling true"},
      {"480x800", "EnableLandscape = True\nOrientation = landscape\n", "head 0 rows 80 -80 -90 -100 -110 500",
       "head 4 rows 80 -80 -90 -100 -110 500", "tilt -93 shadow 61 multisampling true"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunStack(c.screen, c.settings);
    ASSERT_EQ(outcome.status, 0) << c.screen << " " << c.settings << outcome.err;
    EXPECT_NE(outcome.out.find(c.rows0), std::string::npos) << c.screen << " " << c.settings << outcome.out;
    EXPECT_NE(outcome.out.find(c.rows4), std::string::npos) << c.screen << " " << c.settings << outcome.out;
    EXPECT_NE(outcome.out.find(c.last), std::string::npos) << c.screen << " " << c.settings << outcome.out;
    ExpectCountedBytesBalance(outcome.err);
  }
}

}  // namespace
