// Owns one kernel handle (null when none) and closes it when destroyed.
#pragma once

#include "platform/handles.h"

class KernelHandle {
 public:
  explicit KernelHandle(HANDLE handle) : m_Handle(handle) {}
  ~KernelHandle() {
    if (m_Handle) CloseHandle(m_Handle);
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;

  HANDLE Get() const { return m_Handle; }

 private:
  HANDLE m_Handle;
};
