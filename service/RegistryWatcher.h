// Registry change notifications for values under HKEY_LOCAL_MACHINE
// "\Software\ZAV\ZAVAlbum", each reported to a RegistryChangeListener.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"
#include "service/NotifyHandleList.h"

class RegistryChangeListener;

class RegistryWatcher {
 public:
  // The key whose values the watcher reports.
  static constexpr WCHAR kWatchedKey[] = u"\\Software\\ZAV\\ZAVAlbum";

  RegistryWatcher() = default;
  // Ends every notification still registered.
  virtual ~RegistryWatcher();
  RegistryWatcher(const RegistryWatcher&) = delete;
  RegistryWatcher& operator=(const RegistryWatcher&) = delete;

  // Registers a notification for `valueName` under HKEY_LOCAL_MACHINE
  // "\Software\ZAV\ZAVAlbum", whatever `root` and `subKey` say. The handle, or null
  // when none was registered (a handle that cannot be kept is closed at once).
  HREGNOTIFY Watch(HKEY root, LPCWSTR subKey, LPCWSTR valueName, RegistryChangeListener* listener);
  // Ends every registered notification, in the order of registration, and empties
  // the list. Once it has returned, no listener call runs.
  void CloseAll();

  const NotifyHandleList& Handles() const { return m_Handles; }

  // The shell library's callback: passes the report on to the listener in `userData`.
  static void NotifyThunk(HREGNOTIFY notification, std::uintptr_t userData, const BYTE* data, DWORD size);

 private:
  NotifyHandleList m_Handles;
};
