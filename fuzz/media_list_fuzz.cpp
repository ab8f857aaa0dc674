// The media list reader over arbitrary list files.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ZAVAlbumModule.h"
#include "platform/debug_output.h"
#include "platform/root.h"

namespace {

std::string g_root;

// Taking an error_code keeps a failed removal from throwing inside the exit handler.
void RemoveRoot() {
  std::error_code error;
  std::filesystem::remove_all(g_root, error);
}

std::string ListFileOnDisk() {
  // The static's initialiser runs on the first call only, so one process makes one directory and
  // registers one exit handler; later inputs get the same path back.
  static const std::string path = [] {
    char pattern[] = "/tmp/vistorel-media-list-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root) abort();
    g_root = root;
    std::atexit(RemoveRoot);
    platform::SetRootDirectory(root);
    platform::SetDebugOutputToStderr(false);
    const std::filesystem::path folder = std::filesystem::path(root) / "Application Data" / "ZAV" / "ZAV ALBUM";
    std::filesystem::create_directories(folder);
    return (folder / "TX_MediaList.db").string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string listFile = ListFileOnDisk();
  {
    // Truncation drops the previous input, and the inner scope closes the stream so that every
    // byte is flushed before the list is loaded.
    std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Constructed only after ListFileOnDisk has set the root, then kept, so each load starts from
  // the state the previous input left.
  static CZAVAlbumModule module;
  if (module.LoadMediaList() != 1) abort();  // the file exists and nobody holds the mutex
  if (module.GetCount() > static_cast<DWORD>(CZAVAlbumModule::kMaxItems)) abort();
  for (DWORD i = 0; i < module.GetCount(); ++i) {
    WCHAR path[MAX_PATH];
    MediaType type;
    if (!module.GetItemPath(static_cast<LONG>(i), path, &type)) abort();
  }
  return 0;
}
