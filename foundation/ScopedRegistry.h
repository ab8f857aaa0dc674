// Scoped owners of registry handles: an open key, closed with RegCloseKey, and a
// change notification, ended with RegistryCloseNotification. Null is none for both.
#pragma once

#include "foundation/ScopedGeneric.h"
#include "platform/registry.h"

struct RegistryKeyTraits {
  static HKEY InvalidValue() { return nullptr; }
  static void Free(HKEY key) { RegCloseKey(key); }
};
using ScopedRegistryKey = ScopedGeneric<HKEY, RegistryKeyTraits>;

struct RegistryNotificationTraits {
  static HREGNOTIFY InvalidValue() { return nullptr; }
  static void Free(HREGNOTIFY notification) { RegistryCloseNotification(notification); }
};
using ScopedRegistryNotification = ScopedGeneric<HREGNOTIFY, RegistryNotificationTraits>;
