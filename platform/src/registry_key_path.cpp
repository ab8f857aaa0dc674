/*
 * Splits subkey strings into a path's components and joins them, folded to lower case, into the
 * string used for lookup.
 */
#include "registry_key_path.h"

namespace platform {

std::u16string FoldRegistryName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& unit : folded) {
    // Units outside A to Z stay as they are, so the length never changes.
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return folded;
}

bool RegistryKeyPath::Append(LPCWSTR subKey) {
  if (!subKey) return true;
  std::u16string_view rest(subKey);
  // "\A\B\" becomes "A\B", and a lone "\" becomes empty and succeeds below.
  if (!rest.empty() && rest.front() == u'\\') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  if (rest.empty()) return true;

  // Gathered apart from m_components, so a bad later component needs no undoing.
  std::vector<std::u16string> added;
  while (true) {
    std::size_t separator = rest.find(u'\\');
    std::u16string_view component = rest.substr(0, separator);
    if (component.empty() || component.size() > kMaxNameLength) return false;
    // With 510 components present, two more fit and a third fails, as 510 + 2 reaches 512.
    if (m_components.size() + added.size() >= kMaxDepth) return false;
    added.emplace_back(component);
    if (separator == std::u16string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
  for (std::u16string& component : added) m_components.push_back(std::move(component));
  return true;
}

std::u16string RegistryKeyPath::Folded() const {
  std::u16string path;
  for (std::size_t i = 0; i < m_components.size(); ++i) {
    if (i > 0) path += u'\\';
    path += m_components[i];
  }
  return FoldRegistryName(path);
}

}  // namespace platform
