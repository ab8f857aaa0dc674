// The facade's script interface from real Lua scripts: the constructor and the self
// conversion, the attributes, the number conversions, the events reaching script
// handlers (the media list written by the scanner program included), and the
// pictures handed to scripts.
#include <cmath>

#include "platform/clock.h"
#include "script_fixture.h"

namespace {

using namespace facade_fixture;

TEST_F(FacadeScriptTest, ConstructorIgnoresItsArgumentsAndMethodsRefuseAWrongSelf) {
  ASSERT_EQ(Run("f = ZAVVistorel(1, 2, 3)\n"
                "kind = swig_type(f)\n"
                "img = f:GetImage(0)\n"
                "imgKind = swig_type(img)\n"),
            "");
  EXPECT_EQ(Text("kind"), "Parvel::Services::Vistorel::ZAVVistorel *");
  EXPECT_EQ(Text("imgKind"), "dravik::Image *");
  // Called with a dot, the first argument is the self, so nil, nothing at all and an image each
  // fail as argument 1.
  EXPECT_EQ(Run("f.GetImage(nil, 0)"), "Invalid argument 1");
  EXPECT_EQ(Run("f.GetImage()"), "Invalid argument 1");
  EXPECT_EQ(Run("f.GetImageCount(img)"), "Invalid argument 1");
  // The colon passes f as argument 1, which makes the missing or wrongly typed pointer argument 2.
  // An explicit nil is accepted, unlike a missing argument.
  EXPECT_EQ(Run("f:TimeSlotMultiSampling()"), "Invalid argument 2");
  EXPECT_EQ(Run("f:TimeSlotMultiSampling(img)"), "Invalid argument 2");
  EXPECT_EQ(Run("f:TimeSlotMultiSampling(nil)"), "");
  // The events can be read but not replaced; scripts attach their handlers through Connect on the
  // object that the attribute returns.
  EXPECT_EQ(Run("f.OnDBUpdate = nil"), "Attempt to set immutable variable: OnDBUpdate");
  EXPECT_EQ(Run("f.OnFinishDecode = 1"), "Attempt to set immutable variable: OnFinishDecode");
  EXPECT_EQ(Run("k1, k2 = swig_type(f.OnDBUpdate), swig_type(f.OnFinishDecode)"), "");
  EXPECT_EQ(Text("k1"), "fennick::detail::ILuaEvent *");
  EXPECT_EQ(Text("k2"), "fennick::detail::ILuaEvent *");
  EXPECT_EQ(Run("p = ZAVVistorel_GetPlatform()"), "");
  EXPECT_EQ(Number("p"), 1.0);
}

TEST_F(FacadeScriptTest, GarbageCollectionDestroysTheFacade) {
  // The global f holds the only reference, so clearing it lets the full collection run the
  // destructor before Run returns.
  ASSERT_EQ(Run("f = ZAVVistorel() f:Init(0) f = nil collectgarbage()"), "");
  EXPECT_EQ(Count(u"Parvel::Services::Vistorel::ZAVVistorel::~ZAVVistorel"), 1u);
  EXPECT_EQ(RegistryWord(u"photo_radov_on"), 0u);
}

TEST_F(FacadeScriptTest, IndexArgumentsRoundTowardMinusInfinity) {
  MakeList(4);
  // Rounding down turns 2.7 into 2 and -0.5 into -1. Cutting off the fraction would turn -0.5 into
  // 0, a valid item, and no fallback would be seen.
  ASSERT_EQ(Run("f = ZAVVistorel() f:Init(0)\n"
                "f:GetImage(2.7) a = f:IsImageBlank()\n"
                "f:GetImage(-0.5) b, w, h = f:IsImageBlank(), f:GetActualWidth(), f:GetActualHeight()\n"
                "t = f:GetImageFileType(99)\n"),
            "");
  // The line break ends the match, so a longer index that begins with 2 would not be counted.
  EXPECT_EQ(Count(u"GetImage 2\n"), 1u);
  EXPECT_EQ(Number("a"), 0.0);
  EXPECT_EQ(Count(u"GetImage -1\n"), 1u);
  // The refused index and the item count are logged on two lines, here -1 and 4.
  EXPECT_EQ(Count(u"elog -1 .\\Vistorel 520"), 1u);
  EXPECT_EQ(Count(u"elog 4 .\\Vistorel 521"), 1u);
  EXPECT_EQ(Number("b"), 1.0);
  EXPECT_EQ(Number("w"), 480.0);
  EXPECT_EQ(Number("h"), 800.0);
  EXPECT_EQ(Number("t"), -1.0);
  EXPECT_EQ(Count(u"elog 99 .\\Vistorel 264"), 1u);
}

TEST_F(FacadeScriptTest, TickCountsReachScriptsAsTheirLow16Bits) {
  SYSTEMTIME time{2026, 1, 0, 1, 0, 0, 0, 0};
  // The test clock starts above 32767, so the first reading already exceeds a signed 16-bit
  // number.
  platform::testing::UseTestClock(40000, time);
  ASSERT_EQ(Run("f = ZAVVistorel()\n"
                "at40 = f:GetTickCount()\n"
                "f:StartTickCount()\n"),
            "");
  platform::testing::AdvanceTestClock(20000);
  ASSERT_EQ(Run("d20 = f:TickCountDelta()"), "");
  platform::testing::AdvanceTestClock(10000);
  ASSERT_EQ(Run("at70 = f:GetTickCount()"), "");
  platform::testing::AdvanceTestClock(10000);
  ASSERT_EQ(Run("d40 = f:TickCountDelta()"), "");
  platform::testing::UseRealClock();
  // Values wrap as signed 16-bit numbers: 40000 - 65536 = -25536 and 70000 - 65536 = 4464. The
  // delta is cut the same way, so 20000 survives but 80000 - 40000 = 40000 also reads as -25536.
  EXPECT_EQ(Number("at40"), -25536.0);
  EXPECT_EQ(Number("at70"), 4464.0);
  EXPECT_EQ(Number("d20"), 20000.0);
  EXPECT_EQ(Number("d40"), -25536.0);
}

TEST_F(FacadeScriptTest, AMediaListRewrittenByTheScannerReachesTheScriptsHandler) {
  for (DWORD item = 0; item < 3; ++item) WritePhoto(item);
  // The handler is connected before Init and OnRadovNavComplete, so no update can come before it.
  // It stops the shell loop itself, and stopped is true only if that happens before the 20000
  // limit.
  ASSERT_EQ(Run("f = ZAVVistorel()\n"
                "updates = {}\n"
                "f.OnDBUpdate:Connect(function(v) updates[#updates + 1] = v; count = f:GetImageCount(); shell.stop() end)\n"
                "existed = f:IsDBExists()\n"
                "f:Init(2)\n"
                "f:OnRadovNavComplete()\n"
                "stopped = shell.run_until_stopped(20000)\n"),
            "");
  EXPECT_EQ(Text("existed"), "false");
  EXPECT_EQ(Text("stopped"), "true");
  EXPECT_EQ(Number("count"), 3.0);
  EXPECT_EQ(Run("first = updates[1]"), "");
  EXPECT_EQ(Number("first"), 1.0);

  // The scanner scans again after a new photo; the handler sees the grown list.
  WritePhoto(3);
  HWND scanner = FindWindowW(u"Trawlix", nullptr);
  ASSERT_NE(scanner, nullptr);
  // The posted message returns before the scan is done, so the loop has to run again until the
  // same handler stores the new count and stops it.
  ASSERT_TRUE(PostMessageW(scanner, WM_USER + 101, 0, 0));
  ASSERT_EQ(Run("stopped = shell.run_until_stopped(20000) path = f:GetImageFilePath(3)"), "");
  EXPECT_EQ(Text("stopped"), "true");
  EXPECT_EQ(Number("count"), 4.0);
  EXPECT_EQ(Text("path"), "\\My Documents\\My Pictures\\photo03.jpg");

  // Collecting the facade sends the scanner its close message, and it ends.
  ASSERT_EQ(Run("f = nil collectgarbage()"), "");
  EXPECT_EQ(Count(u"Close Trawlix."), 1u);
  // The scanner closes in its own time after the message, so its window is polled for rather than
  // checked once.
  EXPECT_TRUE(RunUntil([&] { return !IsWindow(scanner); }));
}

TEST_F(FacadeScriptTest, APlaceholderUntilOnFinishDecodeThenThePicture) {
  MakeList(12);
  // Item 8 is not decoded yet right after Init, so the first call gives the placeholder. Other
  // items may finish earlier, which is why the handler stops the loop for index 8 alone.
  ASSERT_EQ(Run("f = ZAVVistorel() f:Init(0)\n"
                "blankImage = f:GetImage(8)\n"
                "b0, w0, h0 = f:IsImageBlank(), f:GetActualWidth(), f:GetActualHeight()\n"
                "f.OnFinishDecode:Connect(function(i, has) if i == 8 then got = has; shell.stop() end end)\n"
                "f:OnRadovNavComplete()\n"
                "stopped = shell.run_until_stopped(20000)\n"
                "picture = f:GetImage(8)\n"
                "b1, w1, h1 = f:IsImageBlank(), f:GetActualWidth(), f:GetActualHeight()\n"),
            "");
  EXPECT_EQ(Number("b0"), 1.0);
  EXPECT_EQ(Number("w0"), 480.0);
  EXPECT_EQ(Number("h0"), 800.0);
  dravik::Image* blank = Image("blankImage");
  ASSERT_NE(blank, nullptr);
  // The placeholder bitmap is 256 by 512, although the facade reports 480 by 800 as the actual
  // size while it is shown.
  ASSERT_EQ(blank->GetWidth(), 256);
  ASSERT_EQ(blank->GetHeight(), 512);
  // In 5-6-5 colour 0x7BEF is 15, 31, 15, a middle grey, and 0xFFFF is white. The samples at x = 0
  // and at the last corner are white, while (1, 1) is already grey.
  EXPECT_EQ(blank->GetPixel(128, 256), 0x7BEF);
  EXPECT_EQ(blank->GetPixel(0, 256), 0xFFFF);
  EXPECT_EQ(blank->GetPixel(255, 511), 0xFFFF);
  EXPECT_EQ(blank->GetPixel(1, 1), 0x7BEF);

  EXPECT_EQ(Text("stopped"), "true");
  // The handler gets has as the number 1. A Lua boolean would make Number return NaN, which equals
  // nothing.
  EXPECT_EQ(Number("got"), 1.0);
  EXPECT_EQ(Number("b1"), 0.0);
  EXPECT_EQ(Number("w1"), 64.0);
  EXPECT_EQ(Number("h1"), 48.0);
  EXPECT_TRUE(CentreShows(Image("picture"), ItemColour(8)));
}

TEST_F(FacadeScriptTest, SuccessivePictureCallsShareOneResultImage) {
  MakeList(12);
  ASSERT_EQ(Run("f = ZAVVistorel() f:Init(0)\n"
                "first = f:GetImage(0)\n"
                "second = f:GetImage(1)\n"),
            "");
  dravik::Image* first = Image("first");
  EXPECT_EQ(first, Image("second"));
  EXPECT_TRUE(CentreShows(first, ItemColour(1)));
  // Item 9 is not buffered yet: the placeholder, and the result image left empty.
  ASSERT_EQ(Run("blank = f:GetImage(9) isBlank = f:IsImageBlank()"), "");
  dravik::Image* blank = Image("blank");
  EXPECT_NE(blank, first);
  EXPECT_EQ(blank->GetWidth(), static_cast<int>(ZAVVistorel::kBlankWidth));
  EXPECT_EQ(Number("isBlank"), 1.0);
  EXPECT_EQ(first->GetWidth(), 0);
  // A whole picture comes in the one result image too.
  ASSERT_EQ(Run("whole = f:GetFullImage(2)"), "");
  EXPECT_EQ(Image("whole"), first);
  EXPECT_TRUE(CentreShows(first, ItemColour(2)));
}

TEST_F(FacadeScriptTest, GetThumbnailImageRemovesUndecodableItemsUntilOneDecodes) {
  WritePhoto(0);
  WritePhoto(3);
  WriteDeviceFile(PhotoPath(1), "not a picture");
  WriteDeviceFile(PhotoPath(2), "nor this");
  WriteMediaList({PhotoPath(0) + u":0:0", PhotoPath(1) + u":0:0", PhotoPath(2) + u":0:0", PhotoPath(3) + u":0:0"});
  // Each removal moves the following items down, so index 1 is tried again: photo 1 fails, then
  // photo 2, then photo 3 decodes. Four items become two, and both removals log index 1.
  ASSERT_EQ(Run("f = ZAVVistorel() f:Init(0)\n"
                "thumb = f:GetThumbnailImage(1)\n"
                "n, path = f:GetImageCount(), f:GetImageFilePath(1)\n"),
            "");
  EXPECT_EQ(Number("n"), 2.0);
  EXPECT_EQ(Text("path"), "\\My Documents\\My Pictures\\photo03.jpg");
  EXPECT_TRUE(CentreShows(Image("thumb"), ItemColour(3)));
  EXPECT_EQ(Count(u"ZAVVistorel::RemoveItem 1"), 2u);

  // When every item from the index on fails, the list ends there and nothing comes.
  WriteDeviceFile(PhotoPath(3), "gone bad");
  WriteMediaList({PhotoPath(0) + u":0:0", PhotoPath(3) + u":0:0"});
  // Removing the bad item leaves one, so index 1 is now out of range. The retry ends with the
  // rejection line and an image of width 0, not null.
  ASSERT_EQ(Run("g = ZAVVistorel() g:Init(0)\n"
                "empty = g:GetThumbnailImage(1)\n"
                "m = g:GetImageCount()\n"),
            "");
  EXPECT_EQ(Number("m"), 1.0);
  EXPECT_EQ(Image("empty")->GetWidth(), 0);
  EXPECT_EQ(Count(u"Reject illegal index ! 1"), 1u);
}

TEST_F(FacadeScriptTest, SystemUtilitiesAsScriptsCallThem) {
  HKEY camera = nullptr;
  // The key is created without a SensorType value, and the camera then counts as enabled. It turns
  // disabled once the script writes 0 there.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\Camera", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &camera, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(camera);
  platform::testing::SeedRandom(7);
  // The bounds of GetRandom are inclusive, so (5, 5) can give only 5. The reversed range (5, 4)
  // merely has to return some number. Backslashes are escaped twice, once for C++ and once for
  // Lua.
  ASSERT_EQ(Run("f = ZAVVistorel()\n"
                "cameraAbsent = f:IsCameraEnabled()\n"
                "inRange, same = true, true\n"
                "for i = 1, 200 do\n"
                "  local r = f:GetRandom(1, 6) if r < 1 or r > 6 then inRange = false end\n"
                "  if f:GetRandom(5, 5) ~= 5 then same = false end\n"
                "end\n"
                "empty = f:GetRandom(5, 4)\n"
                "written = f:SetRegDWORDValue(7, '\\\\Software\\\\ZAV\\\\Test', 'word', -1)\n"
                "user = f:SetRegDWORDValue(2, '\\\\Software\\\\ZAV\\\\Test', 'word', 12)\n"
                "f:SetRegDWORDValue(0, '\\\\Drivers\\\\BuiltIn\\\\Camera', 'SensorType', 0)\n"
                "cameraOff = f:IsCameraEnabled()\n"
                "scalado = f:EnableScaladoCodec()\n"
                "f:SetDecodeThreadPriority(2)\n"
                "noForeground = f:GetForegroundWindowClassName()\n"
                "f:CreateProcess(nil, nil)\n"
                "f:CreateProcess('\\\\windows\\\\ZAVAlbum.exe', '-mode:gizmo -show:mini')\n"),
            "");
  EXPECT_EQ(Text("cameraAbsent"), "true");
  EXPECT_EQ(Text("cameraOff"), "false");
  EXPECT_EQ(Text("inRange"), "true");
  EXPECT_EQ(Text("same"), "true");
  EXPECT_FALSE(std::isnan(Number("empty")));
  EXPECT_EQ(Text("written"), "true");
  EXPECT_EQ(Text("user"), "true");
  DWORD word = 0;
  ASSERT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\Software\\ZAV\\Test", u"word", &word), S_OK);
  // The script's -1 is stored as the 32-bit word with all bits set, while the log line prints it
  // signed.
  EXPECT_EQ(word, 0xFFFFFFFFu);
  ASSERT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, u"\\Software\\ZAV\\Test", u"word", &word), S_OK);
  EXPECT_EQ(word, 12u);
  EXPECT_EQ(Count(u"[PG] SetRegDWORDValue hResult = 0x00000000, hKey = 0x80000002, szSubKey = [\\Software\\ZAV\\Test], "
                  u"szValueName = [word], dwData = -1"),
            1u);
  // 0x80000001 is HKEY_CURRENT_USER. Of the three writes only the one with root 2 goes there; root
  // 7 selects HKEY_LOCAL_MACHINE.
  EXPECT_EQ(Count(u"hKey = 0x80000001"), 1u);
  EXPECT_EQ(Number("scalado"), 1.0);
  EXPECT_EQ(Text("noForeground"), "");
  EXPECT_EQ(Count(u"Parvel::Services::Vistorel::ZAVVistorel::CreateProcessW(,)"), 1u);
  // CreateProcess does not wait for the program's window, so the test polls until it appears; the
  // foreground check below depends on it.
  EXPECT_TRUE(RunUntil([] { return FindWindowW(u"ZAVAlbumClass", nullptr) != nullptr; }));

  // The album application's window, made foreground, names its class.
  ASSERT_TRUE(SetForegroundWindow(FindWindowW(u"ZAVAlbumClass", nullptr)));
  ASSERT_EQ(Run("foreground = f:GetForegroundWindowClassName()"), "");
  EXPECT_EQ(Text("foreground"), "ZAVAlbumClass");
}

// Every value of a range comes up, those below 0 included: the script's random
// numbers are the range's, not one end of it.
TEST_F(FacadeScriptTest, GetRandomGivesEveryValueOfItsRange) {
  platform::testing::SeedRandom(11);
  ASSERT_EQ(Run("f = ZAVVistorel()\n"
                "seen, outside = {}, 0\n"
                "for i = 1, 600 do\n"
                "  local r = f:GetRandom(-2, 3)\n"
                "  if r < -2 or r > 3 or r ~= math.floor(r) then outside = outside + 1 else seen[r] = true end\n"
                "end\n"
                "missing = ''\n"
                "for v = -2, 3 do if not seen[v] then missing = missing .. v .. ' ' end end\n"),
            "");
  EXPECT_EQ(Number("outside"), 0.0);
  EXPECT_EQ(Text("missing"), "");
}

struct RootCase {
  int root;
  HKEY key;
  const char16_t* logged;
};

TEST_F(FacadeScriptTest, SetRegDWORDValueWritesBelowTheRootItsCodeNames) {
  const RootCase cases[] = {
      {0, HKEY_LOCAL_MACHINE, u"hKey = 0x80000002"}, {1, HKEY_CLASSES_ROOT, u"hKey = 0x80000000"},
      {2, HKEY_CURRENT_USER, u"hKey = 0x80000001"},  {3, HKEY_USERS, u"hKey = 0x80000003"},
      {4, HKEY_LOCAL_MACHINE, u"hKey = 0x80000002"}, {-1, HKEY_LOCAL_MACHINE, u"hKey = 0x80000002"},
  };
  ASSERT_EQ(Run("f = ZAVVistorel()"), "");
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.root);
    const std::u16string name = u"root" + std::u16string(1, static_cast<char16_t>(u'5' + c.root));
    const std::size_t logged = Count(c.logged);
    const std::string script = "written = f:SetRegDWORDValue(" + std::to_string(c.root) +
                               ", '\\\\Software\\\\ZAV\\\\Roots', 'root" +
                               std::string(1, static_cast<char>('5' + c.root)) + "', " + std::to_string(100 + c.root) +
                               ")";
    ASSERT_EQ(Run(script), "");
    EXPECT_EQ(Text("written"), "true");
    DWORD word = 0;
    ASSERT_EQ(RegistryGetDWORD(c.key, u"\\Software\\ZAV\\Roots", name.c_str(), &word), S_OK);
    EXPECT_EQ(word, static_cast<DWORD>(100 + c.root));
    EXPECT_EQ(Count(c.logged), logged + 1);
  }
}

// The wrappers of two integer arguments hand them on in their order: property, then
// index.
TEST_F(FacadeScriptTest, ItemPropertiesTakeThePropertyThenTheIndex) {
  WritePhoto(0);
  WritePhoto(1);
  WriteMediaList({PhotoPath(0) + u":640:480:\\pre\\zero.jpg", PhotoPath(1) + u":320:200:\\pre\\one.jpg"});
  ASSERT_EQ(Run("f = ZAVVistorel() f:Init(0)\n"
                "path1, path0 = f:GetItemPropertyAsString(2, 1), f:GetItemPropertyAsString(2, 0)\n"
                "width1, height1 = f:GetItemPropertyAsInt(0, 1), f:GetItemPropertyAsInt(1, 1)\n"
                "height0 = f:GetItemPropertyAsInt(1, 0)\n"),
            "");
  EXPECT_EQ(Text("path1"), "\\pre\\one.jpg");
  EXPECT_EQ(Text("path0"), "\\pre\\zero.jpg");
  EXPECT_EQ(Number("width1"), 320.0);
  EXPECT_EQ(Number("height1"), 200.0);
  EXPECT_EQ(Number("height0"), 480.0);
}

}  // namespace
