// ScopedGeneric: the one owner of a value that must be freed, such as a kernel handle,
// in the shape of Chromium's base::ScopedGeneric. The traits name the value that means
// "none" and free a valid one:
//
//   struct Traits {
//     static T InvalidValue();
//     static void Free(T value);
//   };
//
// The value is freed when the owner ends or takes another (Reset), never when it is
// the invalid value; it changes hands by moving the owner, and Release lets go of it
// without freeing it.
#pragma once

#include <utility>

template <class T, class Traits>
class ScopedGeneric {
 public:
  ScopedGeneric() = default;
  // Takes over `value`, valid or not.
  explicit ScopedGeneric(T value) : m_Value(value) {}
  ~ScopedGeneric() { FreeIfValid(); }
  ScopedGeneric(ScopedGeneric&& other) noexcept : m_Value(other.Release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;

  T Get() const { return m_Value; }
  bool IsValid() const { return m_Value != Traits::InvalidValue(); }

  // Frees the value held, when valid, then takes `value`. The value held already is
  // kept as it is.
  void Reset(T value = Traits::InvalidValue()) {
    if (value == m_Value) return;
    FreeIfValid();
    m_Value = value;
  }
  // Lets go of the value without freeing it; the owner holds the invalid value then.
  [[nodiscard]] T Release() { return std::exchange(m_Value, Traits::InvalidValue()); }

  // Receives a value from a call that writes it through a pointer: the owner takes it
  // (Reset) when the receiver ends, at the end of the full expression.
  //   RegOpenKeyExW(root, name, 0, access, ScopedRegistryKey::Receiver(key).Get());
  class Receiver {
   public:
    explicit Receiver(ScopedGeneric& owner) : m_Owner(owner) {}
    ~Receiver() { m_Owner.Reset(m_Value); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    T* Get() { return &m_Value; }

   private:
    ScopedGeneric& m_Owner;
    T m_Value = Traits::InvalidValue();
  };

 private:
  void FreeIfValid() {
    if (IsValid()) Traits::Free(m_Value);
  }

  T m_Value = Traits::InvalidValue();
};
