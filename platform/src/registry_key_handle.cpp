/*
 * Turns HKEY values into registry key paths and back. A value in the range of the roots is decoded
 * by arithmetic alone, while any other is looked up in the kernel handle table, where
 * OpenKeyHandle registers an object holding the path. Resolving and closing both test for a root
 * first, so a root's value never reaches the table.
 */
#include "registry_key_handle.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "kernel_object.h"

namespace platform {
namespace {

class RegistryKeyObject : public KernelObject {
 public:
  explicit RegistryKeyObject(RegistryKeyPath key) : m_key(std::move(key)) {}
  const RegistryKeyPath& Key() const { return m_key; }

 private:
  RegistryKeyPath m_key;
};

constexpr std::uintptr_t kFirstRoot = 0x80000000u;
constexpr std::uintptr_t kLastRoot = 0x80000003u;

std::optional<RegistryRoot> RootOfHandle(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  if (value < kFirstRoot || value > kLastRoot) return std::nullopt;
  // 0x80000002 gives 2, LocalMachine; the range check above keeps the cast within the enumerators.
  return static_cast<RegistryRoot>(value - kFirstRoot);
}

std::shared_ptr<RegistryKeyObject> OpenKeyObject(HKEY key) {
  // The cast gives null for a handle of another kind of object.
  return std::dynamic_pointer_cast<RegistryKeyObject>(LookupHandle(reinterpret_cast<HANDLE>(key)));
}

}  // namespace

std::optional<RegistryKeyPath> KeyPathOfHandle(HKEY key) {
  if (std::optional<RegistryRoot> root = RootOfHandle(key)) return RegistryKeyPath(*root);
  if (std::shared_ptr<RegistryKeyObject> object = OpenKeyObject(key)) return object->Key();
  return std::nullopt;
}

HKEY OpenKeyHandle(const RegistryKeyPath& key) {
  return reinterpret_cast<HKEY>(RegisterHandle(std::make_shared<RegistryKeyObject>(key)));
}

bool CloseKeyHandle(HKEY key) {
  if (RootOfHandle(key)) return true;
  // Only a registry key is closed here, never another kind of kernel object.
  if (!OpenKeyObject(key)) return false;
  return CloseHandle(reinterpret_cast<HANDLE>(key)) != FALSE;
}

}  // namespace platform
