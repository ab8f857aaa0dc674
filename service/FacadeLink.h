// The link by which a call posted to the UI thread reaches its facade: shared by the
// facade and every call it posts, cleared by the facade's destructor before anything
// else, so that a call run later finds no facade and does nothing. The count is
// atomic (calls are posted from other threads); the facade pointer is read and
// cleared only on the UI thread.
#pragma once

#include <atomic>

#include <boost/intrusive_ptr.hpp>

#include "platform/types.h"

class ZAVVistorel;

class FacadeLink {
 public:
  // A link to `facade` with one reference; null without memory.
  static FacadeLink* Create(ZAVVistorel* facade);

  // The facade, or null once it is gone. UI thread only.
  ZAVVistorel* Get() const { return m_Facade; }
  // The facade is going away. UI thread only.
  void Clear() { m_Facade = nullptr; }

  friend void intrusive_ptr_add_ref(FacadeLink* link) { link->m_Refs.fetch_add(1, std::memory_order_relaxed); }
  friend void intrusive_ptr_release(FacadeLink* link);

 private:
  explicit FacadeLink(ZAVVistorel* facade) : m_Facade(facade) {}

  std::atomic<LONG> m_Refs{0};
  ZAVVistorel* m_Facade;
};

using FacadeLinkPtr = boost::intrusive_ptr<FacadeLink>;
