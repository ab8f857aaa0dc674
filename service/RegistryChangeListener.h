// The facade's side of a registry change notification.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

class RegistryChangeListener {
 public:
  // On the platform's notification thread; `data` and `size` describe the new value.
  virtual void OnRegistryChanged(HREGNOTIFY notification, const BYTE* data, DWORD size) = 0;

 protected:
  ~RegistryChangeListener() = default;
};
