#include "shell/siblings/ScanFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/registry.h"
#include "platform/root.h"

namespace siblings {

bool PointScanFolderAt(const std::string& folder, std::string* failure) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fs::absolute(folder, error);
  if (folder.empty() || error || !fs::is_directory(target, error)) {
    *failure = std::string(folder.c_str()) + " is not a folder";
    return false;
  }
  std::string link;
  platform::ResolveDevicePath(kScanFolderLink, &link);
  if (fs::is_symlink(link, error)) fs::remove(link, error);
  if (fs::exists(link, error)) {
    *failure = link + " exists and is not a link of the shell's";
    return false;
  }
  fs::create_directory_symlink(target, link, error);
  if (error) {
    *failure = "cannot link " + link + ": " + error.message();
    return false;
  }
  HKEY key = nullptr;
  bool set = false;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScanFolderKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    const std::u16string value = kScanFolderLink;
    set = RegSetValueExW(key, kScanFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  if (!set) {
    *failure = "cannot write the scanner's setting";
    return false;
  }
  return true;
}

}  // namespace siblings
