// The album facade's life with the real registry, "LED1:" device, window table and
// sibling programs: the modes, the media list written by the scanner program reaching
// OnDBUpdate, finished decodes reaching OnFinishDecode, activation, and posted calls
// that outlive their facade.
#include <unistd.h>

#include <thread>

#include "facade_fixture.h"
#include "platform/system_metrics.h"

namespace {

using namespace facade_fixture;

struct ModeCase {
  int mode;
  bool initResult;
  DWORD watches;
  bool launchResult;
  const char16_t* program;  // the window class of the program the launch starts, or null
};

TEST_F(FacadeTest, ConstructionAndDestructionWithoutInit) {
  {
    ZAVVistorel& facade = NewFacade();
    EXPECT_EQ(RegistryWord(u"photo_radov_on"), 1u);
    // Active from construction: activating again does nothing, not even a line.
    facade.OnParvelActivate();
    EXPECT_EQ(Count(u"ZAVVistorel::OnParvelActivate"), 0u);
    facade_.reset();
  }
  EXPECT_EQ(RegistryWord(u"photo_radov_on"), 0u);
  EXPECT_EQ(Count(u"Parvel::Services::Vistorel::ZAVVistorel::ZAVVistorel"), 1u);
  EXPECT_EQ(Count(u"Platform 1"), 1u);
  EXPECT_EQ(Count(u"Screen: 800 480"), 1u);
  EXPECT_EQ(Count(u"Parvel::Services::Vistorel::ZAVVistorel::~ZAVVistorel"), 1u);
  EXPECT_EQ(Count(u"Close Trawlix."), 0u);
  EXPECT_TRUE(device_->Requests().empty());
}

struct ScreenCase {
  int width, height;
  const char16_t* line;
};

TEST_F(FacadeTest, TheScreenSidesAreTheLargerAndTheSmallerOfItsSize) {
  const ScreenCase cases[] = {
      {480, 800, u"Screen: 800 480"},
      {800, 480, u"Screen: 800 480"},
      {320, 320, u"Screen: 320 320"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    platform::SetScreenSize(c.width, c.height);
    const std::size_t before = Count(c.line);
    NewFacade();
    EXPECT_EQ(Count(c.line), before + 1);
    facade_.reset();
  }
  platform::SetScreenSize(480, 800);
}

TEST_F(FacadeTest, EachModeWatchesItsValueAndLaunchesItsProgram) {
  MakeList(6);
  const ModeCase cases[] = {
      {0, true, 1, true, nullptr},
      {1, true, 1, true, u"ZAVAlbumClass"},
      {2, true, 1, true, u"Trawlix"},
      {3, false, 0, false, nullptr},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    ZAVVistorel& facade = NewFacade();
    EXPECT_EQ(facade.Init(c.mode), c.initResult);
    EXPECT_EQ(facade.Watcher().Handles().count, c.watches);
    // The first four items are decoded in every mode.
    DWORD type = 9, width = 0, height = 0, blank = 9;
    facade.GetImage(3, &type, &width, &height, &blank);
    EXPECT_EQ(blank, 0u);
    EXPECT_EQ(facade.LaunchEngine(), c.launchResult);
    // Mode 1 starts the album application, mode 2 the scanner; the scanner may end
    // again when the facade goes.
    if (c.program) EXPECT_TRUE(RunUntil([&] { return FindWindowW(c.program, nullptr) != nullptr; }));
    facade.DeInit();
    facade_.reset();
  }
  EXPECT_EQ(Count(u"Parvel::Services::Vistorel::ZAVVistorel::LaunchEngine"), 4u);
}

// The album mode starts "\\windows\\ZAVAlbum.exe" only while no window of its class
// exists. The program is removed here, so that each attempt to start it leaves the
// error of the failed start as the last error, and none leaves it untouched.
TEST_F(FacadeTest, AlbumModeStartsTheAlbumProgramOnlyWithoutItsWindow) {
  ASSERT_EQ(std::remove(DiskPathOf(u"\\windows\\ZAVAlbum.exe").c_str()), 0);
  ZAVVistorel& facade = NewFacade();
  ASSERT_TRUE(facade.Init(ZAVVistorel::kModeAlbum));
  HWND album = CreateMessageWindow(u"ZAVAlbumClass", u"ZAV Album");
  ASSERT_NE(album, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_TRUE(facade.LaunchEngine());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "a start was tried although the window exists";
  ASSERT_TRUE(DestroyWindow(album));
  SetLastError(ERROR_SUCCESS);
  EXPECT_TRUE(facade.LaunchEngine());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "no start was tried without the window";
  facade.DeInit();
}

TEST_F(FacadeTest, ScannerModeStartsTheScannerOnceAndItsMediaListReachesOnDBUpdate) {
  for (DWORD item = 0; item < 5; ++item) WritePhoto(item);
  ZAVVistorel& facade = NewFacade();
  auto updates = Record(facade.DBUpdateEvent());
  ASSERT_TRUE(facade.Init(ZAVVistorel::kModeScanner));
  EXPECT_EQ(facade.GetImageCount(), 0u);
  facade.OnRadovNavComplete();

  ASSERT_TRUE(RunUntil([&] { return !updates->empty(); }));
  EXPECT_EQ(std::get<0>(updates->front()), 1);
  EXPECT_EQ(facade.GetImageCount(), 5u);
  EXPECT_EQ(std::u16string(facade.GetImageFilePath(4).GetString()), PhotoPath(4));
  EXPECT_EQ(RegistryWord(u"tx_update"), 1u);
  // The scanner's window exists now: no second scanner.
  HWND scanner = FindWindowW(u"Trawlix", nullptr);
  ASSERT_NE(scanner, nullptr);
  EXPECT_FALSE(facade.LaunchEngine());

  // The scanner scans again and the facade reloads the grown list.
  WritePhoto(5);
  ASSERT_TRUE(PostMessageW(scanner, WM_USER + 101, 0, 0));
  ASSERT_TRUE(RunUntil([&] { return updates->size() == 2; }));
  EXPECT_EQ(facade.GetImageCount(), 6u);

  // Destroying the facade asks the scanner to end, and it does.
  facade_.reset();
  EXPECT_EQ(Count(u"Close Trawlix."), 1u);
  EXPECT_TRUE(RunUntil([&] { return !IsWindow(scanner); }));
}

TEST_F(FacadeTest, FinishedDecodesOfWindowItemsReachOnFinishDecode) {
  MakeList(12);
  ZAVVistorel& facade = NewFacade();
  auto finished = Record(facade.FinishDecodeEvent());
  facade.Init(ZAVVistorel::kModeNone);
  facade.OnRadovNavComplete();
  // The decode thread fills the window around item 0 (the first four were decoded at
  // Init, and their events come through the dispatcher too).
  ASSERT_TRUE(RunUntil([&] { return WaitForLine(u"Finish all decode task for current.") && finished->size() >= 5; }));
  for (const auto& [index, hasBuffer] : *finished) {
    EXPECT_LT(index, 12u);
    EXPECT_EQ(hasBuffer, 1);
    DWORD type = 0, width = 0, height = 0, blank = 9;
    facade.GetImage(static_cast<int>(index), &type, &width, &height, &blank);
    EXPECT_EQ(blank, 0u) << index;
  }
}

TEST_F(FacadeTest, ADeactivatedFacadeKeepsTheDecodeThreadPausedThroughAReload) {
  MakeList(12);
  ZAVVistorel& facade = NewFacade();
  auto updates = Record(facade.DBUpdateEvent());
  facade.Init(ZAVVistorel::kModeNone);
  facade.OnRadovNavComplete();
  ASSERT_TRUE(WaitForLine(u"Finish all decode task for current."));
  facade.OnParvelDeactivate();
  facade.OnParvelDeactivate();
  EXPECT_EQ(Count(u"ZAVVistorel::OnParvelDeactivate"), 1u);
  const std::size_t resumes = Count(u"AcThread::Resume()");

  MakeList(9);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, u"tickcount", 5), S_OK);
  ASSERT_TRUE(RunUntil([&] { return !updates->empty(); }));
  EXPECT_EQ(facade.GetImageCount(), 9u);
  EXPECT_EQ(Count(u"AcThread::Resume()"), resumes) << "resumed while inactive";

  const std::size_t done = Count(u"Finish all decode task for current.");
  facade.OnParvelActivate();
  EXPECT_EQ(Count(u"ZAVVistorel::OnParvelActivate"), 1u);
  EXPECT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
}

TEST_F(FacadeTest, InitAgainWhileTheDecodeThreadWorksHoldsItPausedThroughTheRebuild) {
  // Pictures large enough that the thread is still decoding the list when Init comes.
  std::vector<std::u16string> lines;
  for (DWORD item = 0; item < 40; ++item) {
    WritePhoto(item, 640, 480);
    lines.push_back(PhotoPath(item) + u":0:0");
  }
  WriteMediaList(lines);
  ZAVVistorel& facade = NewFacade();
  facade.Init(ZAVVistorel::kModeNone);
  facade.OnRadovNavComplete();
  ASSERT_TRUE(WaitForLine(u"InitTask -1"));
  const std::size_t pauses = Count(u"AcThread::_ThreadRunningFunction(paused)");
  const std::size_t done = Count(u"Finish all decode task for current.");

  EXPECT_TRUE(facade.Init(ZAVVistorel::kModeNone));
  // The thread stood still before the pool was rebuilt, and works again afterwards.
  EXPECT_GT(Count(u"AcThread::_ThreadRunningFunction(paused)"), pauses);
  EXPECT_TRUE(WaitForLine(u"Finish all decode task for current.", done));
  for (int index = 0; index < 13; ++index) {
    DWORD type = 0, width = 0, height = 0, blank = 9;
    facade.GetImage(index, &type, &width, &height, &blank);
    EXPECT_EQ(blank, 0u) << index;
    EXPECT_EQ(width, 640u) << index;
  }
}

TEST_F(FacadeTest, ActivationAndPresentationDriveTheScreenOffFeatures) {
  ZAVVistorel& facade = NewFacade();
  facade.OnParvelActivate();  // already active: nothing, not even a line
  EXPECT_EQ(Count(u"ZAVVistorel::OnParvelActivate"), 0u);
  facade.Init(ZAVVistorel::kModeNone);
  facade.OnParvelDeactivate();
  facade.OnEnterPresentationMode();
  EXPECT_TRUE(ScreenOffRequests().empty());
  facade.OnParvelActivate();
  EXPECT_EQ(ScreenOffRequests(), std::vector<DWORD>{3});
  EXPECT_EQ(Count(u"SO_FEATURE_DISABLE_ALL"), 1u);
  facade.OnLeavePresentationMode();
  facade.OnEnterPresentationMode();
  EXPECT_EQ(ScreenOffRequests(), (std::vector<DWORD>{3, 0, 3}));
  facade_.reset();
  EXPECT_EQ(ScreenOffRequests(), (std::vector<DWORD>{3, 0, 3, 0}));
}

TEST_F(FacadeTest, ARegistryChangeAfterDeInitPostsNothing) {
  MakeList(3);
  ZAVVistorel& facade = NewFacade();
  facade.Init(ZAVVistorel::kModeNone);
  facade.DeInit();
  dispatcher_->RunUntilIdle();

  // A watch of the same value opened afterwards hears the write: by then a watch of
  // the facade would have posted.
  struct Marker : RegistryChangeListener {
    std::atomic<int> calls{0};
    void OnRegistryChanged(HREGNOTIFY, const BYTE*, DWORD) override { calls++; }
  } marker;
  RegistryWatcher markerWatcher;
  ASSERT_NE(markerWatcher.Watch(HKEY_LOCAL_MACHINE, kAlbumKey, u"tickcount", &marker), nullptr);
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, u"tickcount", 1), S_OK);
  ASSERT_TRUE(RunUntil([&] { return marker.calls > 0; }));
  EXPECT_EQ(dispatcher_->PendingCount(), 0u);
  EXPECT_EQ(Count(u"MainThreadDBUpdate"), 0u);
}

TEST_F(FacadeTest, AnUpdateQueuedBeforeDeInitLogsAndStops) {
  MakeList(3);
  ZAVVistorel& facade = NewFacade();
  auto updates = Record(facade.DBUpdateEvent());
  facade.Init(ZAVVistorel::kModeNone);
  dispatcher_->RunUntilIdle();  // the first decodes' events
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, u"tickcount", 1), S_OK);
  ASSERT_TRUE(EventuallyTrue([&] { return dispatcher_->PendingCount() != 0; }));
  ASSERT_EQ(dispatcher_->PendingCount(), 1u);
  facade.DeInit();
  dispatcher_->RunUntilIdle();
  EXPECT_EQ(Count(u"Parvel::Services::Vistorel::ZAVVistorel::MainThreadDBUpdate"), 1u);
  EXPECT_TRUE(updates->empty());
}

TEST_F(FacadeTest, CallsPostedToADestroyedFacadeDoNothing) {
  MakeList(12);
  ZAVVistorel& facade = NewFacade();
  facade.Init(ZAVVistorel::kModeNone);
  // The first decodes' events and a media list update are queued, then the facade goes.
  ASSERT_EQ(RegistrySetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, u"tickcount", 1), S_OK);
  ASSERT_TRUE(EventuallyTrue([&] { return dispatcher_->PendingCount() >= 5; }));
  facade_.reset();
  EXPECT_GE(dispatcher_->RunUntilIdle(), 5u);
  EXPECT_EQ(Count(u"MainThreadDBUpdate"), 0u);
}

}  // namespace

namespace {

using namespace facade_fixture;

TEST_F(FacadeTest, AFacadeUsedOffTheUiThreadAbortsInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled out of this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ZAVVistorel& facade = NewFacade();
  facade.OnEnterPresentationMode();  // binds the facade to this, the UI thread
  EXPECT_DEATH(std::thread([&] { facade.SetCurrent(0); }).join(), "Thread check failed at .*Vistorel.cpp");
#endif
}

}  // namespace
