// Album facades on a fresh root with the real registry, the recording "LED1:" device,
// the window table, the UI thread's dispatcher (run by the test thread) and the
// sibling programs installed below the root; photos are small flat JPEGs whose colour
// names their item.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decode/jpeg_fixture.h"
#include "shell/siblings/SiblingPrograms.h"
#include "host/dravik/CThreadDispatcher.h"
#include "platform/devices.h"
#include "platform/recording_device.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "service/ScriptEvent.h"
#include "service/Vistorel.h"
#include "support/logged_test.h"

namespace facade_fixture {

using decode_fixture::Rgb;

inline constexpr char16_t kMediaList[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";
inline constexpr char16_t kAlbumKey[] = u"\\Software\\ZAV\\ZAVAlbum";
inline constexpr char16_t kPhotoFolder[] = u"\\My Documents\\My Pictures";

inline Rgb ItemColour(DWORD item) {
  static const JSAMPLE kLevels[] = {0, 85, 170, 255};
  return Rgb{kLevels[item % 4], kLevels[(item / 4) % 4], kLevels[(item / 16) % 4]};
}

inline std::u16string Numbered(std::u16string_view prefix, DWORD number, std::u16string_view suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(number));
  std::u16string text(prefix);
  for (const char* c = digits; *c; ++c) text += static_cast<char16_t>(*c);
  return text + std::u16string(suffix);
}

inline std::u16string PhotoPath(DWORD item) {
  return Numbered(std::u16string(kPhotoFolder) + u"\\photo", item, u".jpg");
}

// A flat JPEG of the item's colour, 4:3 so that it is rendered uncropped.
inline void WritePhoto(DWORD item, int width = 64, int height = 48) {
  const Rgb colour = ItemColour(item);
  WriteDeviceFile(PhotoPath(item),
                  decode_fixture::Jpeg(width, height, [colour](int, int, int, int) { return colour; }));
}

// A C++ handler of a facade event that records what it was given.
template <class... Args>
class RecordingHandler final : public EventDelegate<Args...> {
 public:
  explicit RecordingHandler(std::shared_ptr<std::vector<std::tuple<Args...>>> calls) : m_Calls(std::move(calls)) {}
  void Invoke(Args... args) override { m_Calls->emplace_back(args...); }
  EventDelegate<Args...>* Clone() const override { return new RecordingHandler(m_Calls); }
  DelegateKind GetKind() const override { return kDelegateNone; }
  bool Equals(const EventDelegate<Args...>& other) const override { return &other == this; }

 private:
  std::shared_ptr<std::vector<std::tuple<Args...>>> m_Calls;
};

class FacadeTest : public LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    platform::RegisterDevice(u"LED1:", device_);
    ASSERT_TRUE(InstallSiblingPrograms());
    dispatcher_ = dravik::CThreadDispatcher::GetDispatcherForThread(0);
    dispatcher_->RunUntilIdle();
  }

  void TearDown() override {
    facade_.reset();
    dispatcher_->RunUntilIdle();
    EndSibling(u"Trawlix", ZAVVistorel::kCloseScannerMessage);
    EndSibling(u"ZAVAlbumClass", WM_CLOSE);
    platform::UnregisterDevice(u"LED1:");
    LoggedTest::TearDown();
  }

  // Ends the sibling program of `windowClass`, if one runs, and waits until it has.
  static void EndSibling(LPCWSTR windowClass, UINT message) {
    for (DWORD waited = 0; waited < kGenerousMs; waited += 5) {
      HWND window = FindWindowW(windowClass, nullptr);
      if (!window) return;
      PostMessageW(window, message, 0, 0);
      Sleep(5);
    }
    ADD_FAILURE() << "a sibling program did not end";
  }

  // The media list file naming `lines` (UTF-16 with a byte-order mark).
  static void WriteMediaList(const std::vector<std::u16string>& lines) {
    std::u16string text = u"\uFEFF";
    for (const std::u16string& line : lines) text += line + u"\r\n";
    WriteDeviceFile(kMediaList, Utf16LeBytes(text));
  }

  // `count` photos and a media list naming them.
  static void MakeList(DWORD count) {
    std::vector<std::u16string> lines;
    for (DWORD item = 0; item < count; ++item) {
      WritePhoto(item);
      lines.push_back(PhotoPath(item) + u":0:0");
    }
    WriteMediaList(lines);
  }

  ZAVVistorel& NewFacade() {
    facade_ = std::make_unique<ZAVVistorel>();
    return *facade_;
  }

  // Runs the UI thread's posted calls until `done` holds; false when it never does.
  bool RunUntil(const std::function<bool()>& done) {
    for (DWORD waited = 0; waited < kGenerousMs; waited += 5) {
      dispatcher_->RunUntilIdle();
      if (done()) return true;
      Sleep(5);
    }
    return false;
  }

  static DWORD RegistryWord(LPCWSTR name) {
    DWORD value = 0xFFFFFFFFu;
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, kAlbumKey, name, &value);
    return value;
  }

  // The disabled-features words of the screen-off requests so far.
  std::vector<DWORD> ScreenOffRequests() const {
    std::vector<DWORD> masks;
    for (const platform::DeviceRequest& request : device_->Requests())
      masks.push_back(request.input[4] | request.input[5] << 8);
    return masks;
  }

  template <class... Args>
  static std::shared_ptr<std::vector<std::tuple<Args...>>> Record(ScriptEvent<Args...>& event) {
    auto calls = std::make_shared<std::vector<std::tuple<Args...>>>();
    event.AddHandler(new RecordingHandler<Args...>(calls));
    return calls;
  }

  std::shared_ptr<platform::RecordingDevice> device_ = std::make_shared<platform::RecordingDevice>();
  dravik::CThreadDispatcher* dispatcher_ = nullptr;
  std::unique_ptr<ZAVVistorel> facade_;
};

}  // namespace facade_fixture
