/*
 * Each handle passes from a scoped owner to the list, which keeps it until CloseAll. Listeners
 * travel as bare pointers in the callback's user data, so each must outlive its registration.
 */
#include "service/RegistryWatcher.h"

#include "foundation/ScopedRegistry.h"
#include "service/RegistryChangeListener.h"

RegistryWatcher::~RegistryWatcher() { CloseAll(); }

HREGNOTIFY RegistryWatcher::Watch(HKEY, LPCWSTR, LPCWSTR valueName, RegistryChangeListener* listener) {
  ScopedRegistryNotification notification;
  RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kWatchedKey, valueName, NotifyThunk,
                         reinterpret_cast<std::uintptr_t>(listener), nullptr,
                         ScopedRegistryNotification::Receiver(notification).Get());
  // The handle alone tells whether registration succeeded.
  if (!notification.IsValid()) return nullptr;
  // A notification the list cannot hold would outlive the watcher: it ends here.
  if (!m_Handles.PushBack(notification.Get())) return nullptr;
  // The list answers for the handle now; without this release the scoped owner would close it on
  // return.
  return notification.Release();
}

void RegistryWatcher::NotifyThunk(HREGNOTIFY notification, std::uintptr_t userData, const BYTE* data, DWORD size) {
  reinterpret_cast<RegistryChangeListener*>(userData)->OnRegistryChanged(notification, data, size);
}

void RegistryWatcher::CloseAll() {
  m_Handles.cursor = m_Handles.head;
  while (NotifyHandleList::Node* node = m_Handles.cursor) {
    // The cursor moves on before the close, and the nodes are freed only after the whole walk.
    m_Handles.cursor = node->next;
    RegistryCloseNotification(node->handle);
  }
  m_Handles.Clear();
}
