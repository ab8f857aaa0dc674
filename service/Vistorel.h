// ZAVVistorel: the album facade that the shell's scripts create, one per album
// panel. It owns the media module and the decode scheduler, watches the registry
// value by which a sibling program announces a new media list, starts that program,
// and hands pictures and items to the scripts. Two roads lead from other threads to
// the scripts, both through the UI thread's dispatcher: a registry change becomes
// OnDBUpdate, a finished decode OnFinishDecode.
//
// Threads: everything runs on the UI thread except OnRegistryChanged (the platform's
// notification thread) and the relay's OnDecodeFinished (the decode thread, or the
// UI thread for a picture decoded at once). The facade takes no lock of its own.
#pragma once

#include <atomic>

#include "engine/ImageProvider.h"
#include "engine/ZAVAlbumModule.h"
#include "foundation/BString.h"
#include "foundation/ThreadChecker.h"
#include "host/dravik/Image.h"
#include "platform/registry.h"
#include "platform/types.h"
#include "service/DecodeFinishedRelay.h"
#include "service/FacadeLink.h"
#include "service/RegistryChangeListener.h"
#include "service/RegistryWatcher.h"
#include "service/ScreenOffSwitch.h"
#include "service/ScriptEvent.h"

namespace dravik {
class Node;
class Component;
}  // namespace dravik

class ZAVVistorel final : public RegistryChangeListener {
 public:
  // The size reported for the placeholder and preset for a whole picture.
  static constexpr DWORD kDefaultWidth = 480;
  static constexpr DWORD kDefaultHeight = 800;
  static constexpr DWORD kBlankWidth = 256;
  static constexpr DWORD kBlankHeight = 512;
  static constexpr WORD kBlankGrey = 0x7BEF;
  // The message that asks the media scanner to end.
  static constexpr UINT kCloseScannerMessage = 0x400 + 102;

  ZAVVistorel();
  ~ZAVVistorel();
  ZAVVistorel(const ZAVVistorel&) = delete;
  ZAVVistorel& operator=(const ZAVVistorel&) = delete;

  // Lifecycle, activation and the current item.
  bool Init(int mode);
  void DeInit();
  bool LaunchEngine();
  void OnRadovNavComplete();
  void OnParvelActivate();
  void OnParvelDeactivate();
  void OnEnterPresentationMode();
  void OnLeavePresentationMode();
  void SetCurrent(int index);

  void OnRegistryChanged(HREGNOTIFY notification, const BYTE* data, DWORD size) override;
  // Posted calls, run on the UI thread.
  void MainThreadDBUpdate(int value);
  void MainThreadFinishDecode(DWORD index, int hasBuffer);

  // Pictures and items.
  dravik::Image* GetImage(int index, DWORD* fileType, DWORD* width, DWORD* height, DWORD* blank);
  // GetImage as the script method calls it: the size and the placeholder flag are kept
  // for GetActualWidth, GetActualHeight and IsImageBlank; the file type is dropped.
  dravik::Image* GetImageForScript(int index);
  dravik::Image* GetThumbnailImage(int index);
  dravik::Image* GetFullImage(int index);
  void MakeBlankImage();
  dravik::Image* LoadImageFromFile(BString path);
  dravik::Image* GetVideoThumbnail(BString path);
  void RemoveItem(int index);
  BString GetItemPropertyAsString(int property, int index);
  DWORD GetItemPropertyAsInt(int property, int index);
  BString GetImageFilePath(int index);
  DWORD GetImageCount();
  int GetImageFileType(int index);
  bool IsItemPlayable(int index);
  DWORD GetEnableSlideshow();
  DWORD IsImageCorrupt(int index);
  DWORD GetActualWidth() const { return m_ActualWidth; }
  DWORD GetActualHeight() const { return m_ActualHeight; }
  DWORD IsImageBlank() const { return m_IsBlank; }
  int GetCropWidth() const { return m_CropWidth; }
  int GetCropHeight() const { return m_CropHeight; }
  int GetRotateToAlbum() const { return m_RotateToAlbum; }
  int GetDisplayWidthInAlbum() const { return m_DisplayWidthInAlbum; }
  int GetDisplayHeightInAlbum() const { return m_DisplayHeightInAlbum; }

  // The events that scripts reach as the attributes OnDBUpdate and OnFinishDecode.
  ScriptEvent<int>& DBUpdateEvent() { return OnDBUpdate; }
  ScriptEvent<DWORD, int>& FinishDecodeEvent() { return OnFinishDecode; }
  // The link that calls posted to this facade hold; null when it could not be made.
  const FacadeLinkPtr& Link() const { return m_Link; }
  // The notifications this facade has registered.
  const RegistryWatcher& Watcher() const { return m_RegistryWatcher; }

  // System utilities.
  int GetRandom(int lo, int hi);
  DWORD GetTickCount();
  void StartTickCount();
  DWORD TickCountDelta();
  void CreateProcess(BString application, BString commandLine);
  bool SetRegDWORDValue(int root, BString subKey, BString valueName, int data);
  bool IsCameraEnabled();
  bool IsDBExists();
  BString GetForegroundWindowClassName();
  void SetDecodeThreadPriority(int priority);
  int EnableScaladoCodec();
  static int GetPlatform();
  static bool IsPanelHVGA();

  // The mode's sibling program and watched value.
  static constexpr int kModeNone = 0;
  static constexpr int kModeAlbum = 1;
  static constexpr int kModeScanner = 2;

  // Sprite multi-sampling of an album item's photo sprites and of a time slot.
  static void PhotoItemMultiSampling(dravik::Node* node);
  static void TimeSlotMultiSampling(dravik::Component* component);

 private:
  // Loads an in-memory BMP into `image` and frees the block.
  static void LoadBitmapInto(dravik::Image* image, BYTE* bmp, DWORD size);

  // The link that the facade's posted calls hold (null when it could not be made):
  // made first and cleared first by the destructor.
  FacadeLinkPtr m_Link;
  // Fired with 1 on the UI thread after the media list was reloaded.
  ScriptEvent<int> OnDBUpdate;
  CZAVAlbumModule m_AlbumModule;
  BString m_FilePath;
  RegistryWatcher m_RegistryWatcher;
  dravik::Image m_ResultImage;
  DWORD m_StartTickCount = 0;
  DWORD m_ActualWidth = 0;
  DWORD m_ActualHeight = 0;
  int m_Mode = 0;
  std::atomic<bool> m_Closing{false};
  DecodeFinishedRelay m_DecodeFinishedRelay;
  ImageProvider m_ImageProvider;
  dravik::Image m_BlankImage;
  DWORD m_IsBlank = 0;
  int m_ScreenLongSide = 0;
  int m_ScreenShortSide = 0;
  int m_CropWidth = 0;
  int m_CropHeight = 0;
  int m_RotateToAlbum = 0;
  int m_DisplayWidthInAlbum = 0;
  int m_DisplayHeightInAlbum = 0;
  DWORD m_Active = 1;
  ScreenOffSwitch m_ScreenOffSwitch;
  // Fired on the UI thread with the item index and 1 or 0 when the scheduler has
  // finished an item of its window.
  ScriptEvent<DWORD, int> OnFinishDecode;
  // Debug builds: every operation but the two that other threads call runs on the
  // UI thread.
  THREAD_CHECKER(m_UiThread);
};
