// Resolution of device paths below the root, case-insensitive per component.
#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/handles.h"
#include "platform/root.h"
#include "platform/wide.h"

namespace platform {
namespace {

bool IsValidNameUnit(char16_t unit) {
  if (unit < 0x20) return false;
  switch (unit) {
    case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
      return false;
    default:
      return true;
  }
}

// Splits the path into its components with "." and ".." applied; fails on an
// invalid character or a ".." above the root.
bool SplitComponents(std::u16string_view path, std::vector<std::u16string>* components) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (components->empty()) return false;
      components->pop_back();
      continue;
    }
    for (char16_t unit : name) {
      if (!IsValidNameUnit(unit)) return false;
    }
    components->emplace_back(name);
  }
  return true;
}

// The on-disk spelling of `name` inside `folder`: the exact spelling when it
// exists, else the first entry (in byte order) equal to it without regard to case.
std::optional<std::string> FindOnDisk(const std::string& folder, const std::u16string& name) {
  std::string exact = Utf16ToUtf8(name);
  struct stat info;
  if (lstat((folder + '/' + exact).c_str(), &info) == 0) return exact;

  DIR* directory = opendir(folder.c_str());
  if (!directory) return std::nullopt;
  std::optional<std::string> match;
  while (const dirent* entry = readdir(directory)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    const std::u16string wide = Utf8ToUtf16(candidate);
    if (Utf16ToUtf8(wide) != candidate) continue;  // not valid UTF-8: no device name maps to it
    if (_wcsicmp(wide.c_str(), name.c_str()) == 0 && (!match || candidate < *match)) {
      match = candidate;
    }
  }
  closedir(directory);
  return match;
}

}  // namespace

bool ResolveDevicePath(std::u16string_view devicePath, std::string* linuxPath) {
  std::vector<std::u16string> components;
  if (devicePath.empty() || !SplitComponents(devicePath, &components)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::string path = RootDirectory();
  bool existing = true;
  for (const std::u16string& name : components) {
    std::optional<std::string> onDisk;
    if (existing) onDisk = FindOnDisk(path, name);
    existing = onDisk.has_value();
    if (path != "/") path += '/';
    path += existing ? *onDisk : Utf16ToUtf8(name);
  }
  *linuxPath = std::move(path);
  return true;
}

}  // namespace platform
