// The photo stack run end to end by the shell program: a script builds the stack
// with the engine's classes and the service's layout, scrolls it and prints what
// the items show, on the screen and with the settings the test gives.
#include <gtest/gtest.h>

#include <string>

#include "support/shell_process.h"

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

class StackShellTest : public ShellRootTest {
 protected:
  // Runs the shell on the stack script, on a screen of `screen` ("WxH"); no
  // inherited screen or setting variable reaches it.
  ShellOutcome RunStack(const std::string& screen, const std::string& settings) {
    ShellLaunch launch =
        LaunchOnRoot(PARVELSHELL, {"--settings", Write("shell.conf", settings), Write("stack.lua", kStackScript)});
    launch.variables = {"VISTOREL_SCREEN=" + screen};
    launch.dropPrefixes = {"PARVEL_SETTING_"};
    return RunShell(launch);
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
    const ShellOutcome outcome = RunStack(c.screen, c.settings);
    ASSERT_EQ(outcome.status, 0) << c.screen << " " << c.settings << outcome.err;
    EXPECT_NE(outcome.out.find(c.rows0), std::string::npos) << c.screen << " " << c.settings << outcome.out;
    EXPECT_NE(outcome.out.find(c.rows4), std::string::npos) << c.screen << " " << c.settings << outcome.out;
    EXPECT_NE(outcome.out.find(c.last), std::string::npos) << c.screen << " " << c.settings << outcome.out;
    ExpectCountedBytesBalance(outcome.err);
  }
}

}  // namespace
