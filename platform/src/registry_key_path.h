// A registry key named by its root and its path of components, in the forms the
// store needs: folded for lookup (keys are case-insensitive) and as spelled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

// The predefined roots; the number is also the low bits of the root's HKEY value
// and the root's code in the database.
enum class RegistryRoot : int { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2, Users = 3 };

// Registry names compare without regard to ASCII case; this is the form stored
// for lookup.
std::u16string FoldRegistryName(std::u16string_view name);

class RegistryKeyPath {
 public:
  // Windows' limits: a key's own name has at most this many characters, and a key
  // lies at most this many levels below its root.
  static constexpr std::size_t kMaxNameLength = 255;
  static constexpr std::size_t kMaxDepth = 512;

  explicit RegistryKeyPath(RegistryRoot root) : m_root(root) {}

  // Appends the components of `subKey` (null or empty appends nothing). One
  // leading and one trailing backslash are ignored. An empty component between
  // two backslashes, a component longer than kMaxNameLength, or a path deeper
  // than kMaxDepth in all makes the path invalid and leaves this path unchanged.
  bool Append(LPCWSTR subKey);

  RegistryRoot Root() const { return m_root; }
  std::size_t Depth() const { return m_components.size(); }

  // The name of the key `level` levels below the root (0 is the first), as spelled.
  const std::u16string& Component(std::size_t level) const { return m_components[level]; }
  // The whole path joined by backslashes and folded; the empty path for the root.
  std::u16string Folded() const;

 private:
  RegistryRoot m_root;
  std::vector<std::u16string> m_components;
};

}  // namespace platform
