// Holds a critical section, entered on construction, for the life of the object.
#pragma once

#include "platform/critical_section.h"

class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CRITICAL_SECTION& section) : m_Section(section) {
    EnterCriticalSection(&m_Section);
  }
  ~ScopedCriticalSection() { LeaveCriticalSection(&m_Section); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CRITICAL_SECTION& m_Section;
};
