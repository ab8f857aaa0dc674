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
  explicit RegistryKeyPath(RegistryRoot root) : m_root(root) {}

  // Appends the components of `subKey` (null or empty appends nothing). One
  // leading and one trailing backslash are ignored; an empty component between
  // two backslashes makes the path invalid and leaves this path unchanged.
  bool Append(LPCWSTR subKey);

  RegistryRoot Root() const { return m_root; }
  std::size_t Depth() const { return m_components.size(); }

  // The path of the first `depth` components joined by backslashes, folded or
  // as spelled; depth 0 is the root itself (the empty path).
  std::u16string Folded(std::size_t depth) const;
  std::u16string Spelled(std::size_t depth) const;
  std::u16string Folded() const { return Folded(Depth()); }

 private:
  RegistryRoot m_root;
  std::vector<std::u16string> m_components;
};

}  // namespace platform
