#include "shell/siblings/ScanFolder.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/registry.h"
#include "platform/root.h"
#include "platform/wide.h"

namespace siblings {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHashDigits = 16;

// FNV-1a over the bytes: stable across runs and builds, unlike std::hash.
std::uint64_t PathHash(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::u16string HexDigits(std::uint64_t value) {
  std::u16string digits(kHashDigits, u'0');
  for (std::size_t i = kHashDigits; i-- > 0; value >>= 4) digits[i] = u"0123456789abcdef"[value & 0xF];
  return digits;
}

bool CanHoldInName(char16_t unit) {
  return unit >= 0x20 && unit != 0x7F && std::u16string_view(u"\\/:*?\"<>|").find(unit) == std::u16string_view::npos;
}

// The folder's name as a file name of the device, cut without parting a surrogate pair.
std::u16string LinkName(const fs::path& canonical) {
  std::u16string name = platform::Utf8ToUtf16(canonical.filename().string());
  for (char16_t& unit : name)
    if (!CanHoldInName(unit)) unit = u'_';
  if (name.size() > kMaxLinkNameUnits) {
    std::size_t cut = kMaxLinkNameUnits;
    if (name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) --cut;
    name.resize(cut);
  }
  return name;
}

// True for the name of a link this shell makes below kScanFolderLinks.
bool IsLinkName(const std::string& name) {
  if (name.size() <= kHashDigits || name[name.size() - kHashDigits - 1] != '-') return false;
  for (std::size_t i = name.size() - kHashDigits; i < name.size(); ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  return true;
}

// Removes the shell's links other than `kept`: only symbolic links, never what they name.
void RemoveOtherLinks(const fs::path& links, const fs::path& kept) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(links, error)) {
    if (entry.path() != kept && entry.is_symlink(error) && IsLinkName(entry.path().filename().string()))
      fs::remove(entry.path(), error);
  }
  std::string shared;
  if (platform::ResolveDevicePath(kSharedScanFolderLink, &shared) && fs::is_symlink(shared, error))
    fs::remove(shared, error);
}

bool SetScanFolder(const std::u16string& devicePath) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScanFolderKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool set = RegSetValueExW(key, kScanFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(devicePath.c_str()),
                                  static_cast<DWORD>((devicePath.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

}  // namespace

std::u16string ScanFolderDevicePath(const std::string& folder) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  if (folder.empty() || error) return {};
  return std::u16string(kScanFolderLinks) + u"\\" + LinkName(canonical) + u"-" + HexDigits(PathHash(canonical.string()));
}

bool PointScanFolderAt(const std::string& folder, std::string* failure) {
  std::error_code error;
  const std::u16string devicePath = ScanFolderDevicePath(folder);
  if (devicePath.empty() || !fs::is_directory(folder, error)) {
    *failure = std::string(folder.c_str()) + " is not a folder";
    return false;
  }
  std::string links, link;
  if (!platform::ResolveDevicePath(kScanFolderLinks, &links) || !platform::ResolveDevicePath(devicePath, &link)) {
    *failure = "cannot name the link to " + folder;
    return false;
  }
  fs::create_directories(links, error);
  if (!fs::is_directory(links, error)) {
    *failure = links + " is not a folder";
    return false;
  }
  if (fs::is_symlink(link, error)) fs::remove(link, error);
  if (fs::exists(fs::symlink_status(link, error))) {
    *failure = link + " exists and is not a link of the shell's";
    return false;
  }
  fs::create_directory_symlink(fs::canonical(folder, error), link, error);
  if (error) {
    *failure = "cannot link " + link + ": " + error.message();
    return false;
  }
  RemoveOtherLinks(links, link);
  if (!SetScanFolder(devicePath)) {
    *failure = "cannot write the scanner's setting";
    return false;
  }
  return true;
}

}  // namespace siblings
