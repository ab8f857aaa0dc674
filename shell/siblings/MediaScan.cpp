#include "MediaScan.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/wide.h"

namespace siblings {
namespace {

constexpr char16_t kMediaListPath[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";
constexpr char16_t kMediaListFolders[][40] = {u"\\Application Data", u"\\Application Data\\ZAV",
                                              u"\\Application Data\\ZAV\\ZAV ALBUM"};
constexpr std::size_t kMaxPathUnits = 259;

bool IsMediaName(const std::string& name) {
  static const char* const kExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".wbmp", ".tif",
                                            ".tiff", ".mp4", ".3gp", ".avi", ".wmv", ".asf", ".mov"};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* extension : kExtensions) {
    const std::string_view suffix(extension);
    if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

void Scan(const std::filesystem::path& linuxFolder, const std::u16string& deviceFolder,
          std::vector<std::u16string>* items) {
  std::error_code error;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(linuxFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error))
      folders.push_back(name);
    else if (entry.is_regular_file(error) && IsMediaName(name))
      files.push_back(name);
  }
  std::sort(files.begin(), files.end(), LessIgnoringCase);
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  for (const std::string& name : files) {
    const std::u16string path = deviceFolder + u"\\" + platform::Utf8ToUtf16(name);
    if (path.size() <= kMaxPathUnits && path.find(u':') == std::u16string::npos) items->push_back(path);
  }
  for (const std::string& name : folders)
    Scan(linuxFolder / name, deviceFolder + u"\\" + platform::Utf8ToUtf16(name), items);
}

// True when the list file on disk holds exactly `text`.
bool ListFileHolds(const std::u16string& text) {
  HANDLE file = CreateFileW(kMediaListPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::size_t bytes = text.size() * sizeof(char16_t);
  bool same = GetFileSize(file, nullptr) == bytes;
  if (same) {
    std::u16string held(text.size(), u'\0');
    DWORD done = 0;
    same = ReadFile(file, held.data(), static_cast<DWORD>(bytes), &done, nullptr) && done == bytes && held == text;
  }
  CloseHandle(file);
  return same;
}

}  // namespace

std::u16string ScanFolderSetting() {
  HKEY key = nullptr;
  std::u16string folder = kDefaultScanFolder;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScanFolderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return folder;
  WCHAR buffer[MAX_PATH] = {};
  DWORD size = sizeof(buffer) - sizeof(WCHAR);
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, kScanFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ && buffer[0])
    folder = buffer;
  RegCloseKey(key);
  while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  return folder;
}

std::vector<std::u16string> ScanMediaFiles(const std::u16string& folder) {
  std::vector<std::u16string> items;
  std::string linuxFolder;
  if (!platform::ResolveDevicePath(folder, &linuxFolder)) return items;
  std::u16string deviceFolder = folder;
  if (!deviceFolder.empty() && deviceFolder.front() != u'\\') deviceFolder.insert(0, 1, u'\\');
  Scan(linuxFolder, deviceFolder, &items);
  return items;
}

ListWrite WriteMediaList(const std::vector<std::u16string>& items) {
  std::u16string text = u"\uFEFF";
  for (const std::u16string& item : items) text += item + u":0:0\r\n";
  const std::size_t bytes = text.size() * sizeof(char16_t);

  for (const char16_t* folder : kMediaListFolders) CreateDirectoryW(folder, nullptr);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"VISTOREL_MUTEX");
  if (mutex) WaitForSingleObject(mutex, INFINITE);
  const bool current = ListFileHolds(text);
  bool written = false;
  if (!current) {
    HANDLE file = CreateFileW(kMediaListPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD done = 0;
      written = WriteFile(file, text.data(), static_cast<DWORD>(bytes), &done, nullptr) && done == bytes;
      CloseHandle(file);
    }
  }
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  if (!current && !written) return ListWrite::kFailed;
  const char16_t* counter = current ? kListCurrentValue : u"tx_update";
  DWORD count = 0;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, kScanFolderKey, counter, &count);
  RegistrySetDWORD(HKEY_LOCAL_MACHINE, kScanFolderKey, counter, count + 1);
  return current ? ListWrite::kUnchanged : ListWrite::kWritten;
}

}  // namespace siblings
