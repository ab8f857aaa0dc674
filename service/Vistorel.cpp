// The album facade's life: construction, modes, Init and DeInit, the sibling
// programs, the decode thread, activation and presentation, and the two roads from
// other threads to the scripts.
#include "service/Vistorel.h"

#include "DebLog/DebLog.h"
#include "platform/processes.h"
#include "platform/system_metrics.h"
#include "platform/windows.h"
#include "service/PostToMainThread.h"
#include "service/ServicePtr.h"
#include "service/VistorelService.h"

namespace {

constexpr WCHAR kAlbumClass[] = u"ZAVAlbumClass";
constexpr WCHAR kAlbumProgram[] = u"\\windows\\ZAVAlbum.exe";
constexpr WCHAR kAlbumParameters[] = u"-mode:gizmo -show:mini";
constexpr WCHAR kScannerClass[] = u"Trawlix";
constexpr WCHAR kScannerProgram[] = u"\\windows\\Trawlix.exe";

// Starts a sibling program minimised, owned by `owner`; its result is not wanted.
void StartSibling(HWND owner, LPCWSTR program, LPCWSTR parameters) {
  // The empty braces zero every field not set below; the shell reads cbSize to know the
  // structure's layout.
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.hwnd = owner;
  info.lpFile = program;
  info.lpParameters = parameters;
  info.nShow = SW_MINIMIZE;
  ShellExecuteEx(&info);
}

}  // namespace

ZAVVistorel::ZAVVistorel() : m_Link(FacadeLink::Create(this)), m_DecodeFinishedRelay(this) {
  DEBLOG(u"Parvel::Services::Vistorel::ZAVVistorel::ZAVVistorel");
  DEBLOG(u"Platform %d", 1);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  m_ScreenLongSide = width >= height ? width : height;
  m_ScreenShortSide = width >= height ? height : width;
  DEBLOG(u"Screen: %d %d", m_ScreenLongSide, m_ScreenShortSide);
}

ZAVVistorel::~ZAVVistorel() {
  // Calls posted to this facade find it gone from here on, and the registry
  // notification thread is done with it before any member goes.
  if (m_Link) m_Link->Clear();
  m_RegistryWatcher.CloseAll();
  DEBLOG(u"Parvel::Services::Vistorel::ZAVVistorel::~ZAVVistorel");
  if (m_Mode == kModeScanner) {
    if (HWND scanner = FindWindowW(kScannerClass, nullptr)) {
      // Posted rather than sent, so destruction does not wait for the scanner to handle it.
      PostMessageW(scanner, kCloseScannerMessage, 0, 0);
      DEBLOG(u"Close Trawlix.");
    }
  }
}

bool ZAVVistorel::Init(int mode) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"Parvel::Services::Vistorel::ZAVVistorel::Init");
  m_Mode = mode;
  // A second Init rebuilds the pool and reloads the list: the decode thread, when it
  // runs, stands still through it, as for a media list update.
  m_ImageProvider.Pause(TRUE);
  m_ImageProvider.Init(&m_AlbumModule, &m_DecodeFinishedRelay, &m_AlbumModule.VideoThumbnail(),
                       &m_AlbumModule.ImageCacher());
  m_AlbumModule.LoadMediaList();
  m_ImageProvider.ResetItems();
  m_ImageProvider.PreDecode();
  bool result = false;
  if (mode == kModeNone || mode == kModeAlbum) {
    m_RegistryWatcher.Watch(HKEY_LOCAL_MACHINE, RegistryWatcher::kWatchedKey, u"tickcount", this);
    result = true;
  } else if (mode == kModeScanner) {
    m_RegistryWatcher.Watch(HKEY_LOCAL_MACHINE, RegistryWatcher::kWatchedKey, u"tx_update", this);
    result = true;
  }
  m_ScreenOffSwitch.SetActive(1);
  m_ScreenOffSwitch.Update();
  if (m_Active != 0) m_ImageProvider.Resume();
  return result;
}

void ZAVVistorel::DeInit() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"Parvel::Services::Vistorel::ZAVVistorel::DeInit");
  m_ImageProvider.Deinit();
  // Set before the notifications are closed, so that a callback arriving meanwhile posts nothing
  // and an update already queued returns without reloading. It is atomic because the notification
  // thread reads it too.
  m_Closing.store(true);
  m_RegistryWatcher.CloseAll();
}

bool ZAVVistorel::LaunchEngine() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"Parvel::Services::Vistorel::ZAVVistorel::LaunchEngine");
  ServicePtr<parvel::IParvelApplication> application = GetParvelApplication();
  HWND owner = application ? application->GetHostWindow() : nullptr;
  switch (m_Mode) {
    case kModeNone:
      return true;
    case kModeAlbum:
      // An album program that is already running counts as success, whereas the scanner case below
      // returns false when its window exists.
      if (!FindWindowW(kAlbumClass, nullptr)) StartSibling(owner, kAlbumProgram, kAlbumParameters);
      return true;
    case kModeScanner:
      if (FindWindowW(kScannerClass, nullptr)) return false;
      StartSibling(owner, kScannerProgram, u"");
      return true;
    default:
      return false;
  }
}

void ZAVVistorel::OnRadovNavComplete() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  // The result is ignored: the provider starts whether or not a sibling program was launched.
  LaunchEngine();
  m_ImageProvider.Start();
}

void ZAVVistorel::OnParvelActivate() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (m_Active != 0) return;
  DEBLOG(u"ZAVVistorel::OnParvelActivate");
  m_Active = 1;
  m_ImageProvider.Activate();
  m_ScreenOffSwitch.SetActive(1);
  m_ScreenOffSwitch.Update();
}

void ZAVVistorel::OnParvelDeactivate() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  if (m_Active != 1) return;
  DEBLOG(u"ZAVVistorel::OnParvelDeactivate");
  m_Active = 0;
  m_ImageProvider.Deactivate();
  m_ScreenOffSwitch.SetActive(0);
  m_ScreenOffSwitch.Update();
}

void ZAVVistorel::OnEnterPresentationMode() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_ScreenOffSwitch.SetPresentation(ScreenOffSwitch::kPresentationRunning);
  m_ScreenOffSwitch.Update();
}

void ZAVVistorel::OnLeavePresentationMode() {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  m_ScreenOffSwitch.SetPresentation(0);
  m_ScreenOffSwitch.Update();
}

void ZAVVistorel::SetCurrent(int index) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  // The cast wraps a negative index: -1 is passed on as 4294967295.
  m_ImageProvider.SetCurrentItem(static_cast<DWORD>(index));
}

// Runs on the notification thread, so it leaves the module and provider alone and only posts. The
// new value is ignored because the update reloads the whole list.
void ZAVVistorel::OnRegistryChanged(HREGNOTIFY, const BYTE*, DWORD) {
  if (m_Closing.load()) return;
  dravik::CThreadDispatcher* dispatcher = dravik::CThreadDispatcher::GetDispatcherForThread(0);
  const DWORD callId = dispatcher->GetNextID();
  // The bound call keeps a reference to the link, not to the facade, so a queued update does not
  // prolong the facade's life. The final 1 is the value OnDBUpdate handlers receive.
  PostToMainThread(dispatcher, callId, &ZAVVistorel::MainThreadDBUpdate, m_Link, 1);
}

void ZAVVistorel::MainThreadDBUpdate(int value) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  DEBLOG(u"Parvel::Services::Vistorel::ZAVVistorel::MainThreadDBUpdate");
  // Tested again because DeInit may have run between the posting of this call and now.
  if (m_Closing.load()) return;
  // The provider is paused before the list it works from is replaced, and is resumed only at the
  // end.
  m_ImageProvider.Pause(TRUE);
  m_AlbumModule.LoadMediaList();
  m_ImageProvider.ResetItems();
  m_ImageProvider.PreDecode();
  // A handler may drop the last reference to this facade: nothing of it is touched
  // once the event reports its own destruction.
  if (!OnDBUpdate.Fire(value)) return;
  // Read after the handlers have run, since one of them may have deactivated the panel; the
  // provider is then not resumed here.
  if (m_Active != 0) m_ImageProvider.Resume();
}

void ZAVVistorel::MainThreadFinishDecode(DWORD index, int hasBuffer) {
  DCHECK_CALLED_ON_VALID_THREAD(m_UiThread);
  // A handler may destroy the facade here too. The result can be ignored only because nothing
  // follows; code added below would have to test it as MainThreadDBUpdate does.
  OnFinishDecode.Fire(index, hasBuffer);
}
