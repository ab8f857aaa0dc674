// ServicePtr: holds one reference on a host interface, released on destruction.
#pragma once

#include <utility>

template <class T>
class ServicePtr {
 public:
  ServicePtr() = default;
  // Takes a reference of its own on a non-null pointer.
  explicit ServicePtr(T* p) : m_Ptr(p) {
    if (m_Ptr) m_Ptr->AddRef();
  }
  ServicePtr(const ServicePtr& other) : ServicePtr(other.m_Ptr) {}
  ~ServicePtr() {
    if (m_Ptr) m_Ptr->Release();
  }
  // The new pointer is referenced before the old one is released.
  ServicePtr& operator=(const ServicePtr& other) {
    Reset(other.m_Ptr);
    return *this;
  }
  void Reset(T* p = nullptr) {
    if (p) p->AddRef();
    T* old = std::exchange(m_Ptr, p);
    if (old) old->Release();
  }
  // The pointer is cleared before its interface is released.
  void Clear() { Reset(nullptr); }

  T* Get() const { return m_Ptr; }
  T* operator->() const { return m_Ptr; }
  explicit operator bool() const { return m_Ptr != nullptr; }

 private:
  T* m_Ptr = nullptr;
};
