#include "ShellAlbumTools.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

#include "ContactSheet.h"
#include "host/dravik/Image.h"
#include "shell/binding/HostModule.h"
#include "shell/siblings/ScanFolder.h"
#include "shell/tools/ImageFiles.h"
#include "platform/debug_output.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/wide.h"
#include "binding_runtime/ScriptValues.h"

namespace {

// The last lines of the kernel debug output, numbered from the shell's start, and
// optionally every line in a log file. The sink runs on whichever thread prints.
class DebugOutputWatch {
 public:
  static constexpr std::size_t kKeptLines = 65536;

  static DebugOutputWatch& Instance() {
    static DebugOutputWatch* watch = new DebugOutputWatch();  // outlives every printing thread
    return *watch;
  }

  bool LogToFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_File) std::fclose(m_File);
    m_File = file;
    return file != nullptr;
  }
  unsigned long long Mark() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Next;
  }
  // Lines from `mark` on that hold `text`.
  unsigned long long Count(unsigned long long mark, const std::string& text) {
    unsigned long long count = 0;
    ForEachMatch(mark, text, [&](unsigned long long, const std::string&) {
      ++count;
      return true;
    });
    return count;
  }
  // The first line from `mark` on that holds `text`, and its number; false when none does.
  bool Find(unsigned long long mark, const std::string& text, std::string* first, unsigned long long* number) {
    return !ForEachMatch(mark, text, [&](unsigned long long n, const std::string& line) {
      *first = line;
      *number = n;
      return false;
    });
  }

 private:
  // Hands `match` each line from `mark` on that holds `text`, with its number, for as
  // long as it returns true; false when it stopped the walk.
  template <class Match>
  bool ForEachMatch(unsigned long long mark, const std::string& text, Match match) {
    std::lock_guard<std::mutex> hold(m_Lock);
    const unsigned long long oldest = m_Next - m_Lines.size();
    for (unsigned long long n = std::max(mark, oldest); n < m_Next; ++n) {
      const std::string& line = m_Lines[n - oldest];
      if (line.find(text) != std::string::npos && !match(n, line)) return false;
    }
    return true;
  }

  DebugOutputWatch() { platform::testing::ExchangeDebugOutputSink({&DebugOutputWatch::Receive, this}); }

  static void Receive(void* context, std::u16string_view text) {
    auto* watch = static_cast<DebugOutputWatch*>(context);
    std::string line = platform::Utf16ToUtf8(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard<std::mutex> hold(watch->m_Lock);
    if (watch->m_File) std::fprintf(watch->m_File, "%s\n", line.c_str());
    watch->m_Lines.push_back(std::move(line));
    if (watch->m_Lines.size() > kKeptLines) watch->m_Lines.pop_front();
    ++watch->m_Next;
  }

  std::mutex m_Lock;
  std::deque<std::string> m_Lines;
  unsigned long long m_Next = 0;
  std::FILE* m_File = nullptr;
};

std::string StringArgument(lua_State* L, int index) {
  std::size_t length = 0;
  const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
  return text ? std::string(text, length) : std::string();
}

unsigned long long MarkArgument(lua_State* L, int index) {
  const lua_Number mark = lua_tonumber(L, index);
  return mark > 0 ? static_cast<unsigned long long>(mark) : 0;
}

int NowMs(lua_State* L) {
  using namespace std::chrono;
  lua_pushnumber(L, static_cast<lua_Number>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
  return 1;
}

int LogToFile(lua_State* L) {
  lua_pushboolean(L, DebugOutputWatch::Instance().LogToFile(StringArgument(L, 1)));
  return 1;
}

int LogMark(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(DebugOutputWatch::Instance().Mark()));
  return 1;
}

// log_count(mark, text): lines printed since the mark that hold the text.
int LogCount(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(
                        DebugOutputWatch::Instance().Count(MarkArgument(L, 1), StringArgument(L, 2))));
  return 1;
}

// log_find(mark, text): the first line since the mark that holds the text and its
// number (a mark for the lines after it), or nil.
int LogFind(lua_State* L) {
  std::string first;
  unsigned long long number = 0;
  if (!DebugOutputWatch::Instance().Find(MarkArgument(L, 1), StringArgument(L, 2), &first, &number)) return 0;
  lua_pushlstring(L, first.data(), first.size());
  lua_pushnumber(L, static_cast<lua_Number>(number));
  return 2;
}

constexpr const char* kSheetMetatable = "parvel.ContactSheet";

shell::ContactSheet* CheckSheet(lua_State* L) {
  return *static_cast<shell::ContactSheet**>(luaL_checkudata(L, 1, kSheetMetatable));
}

int SheetAdd(lua_State* L) {
  shell::ContactSheet* sheet = CheckSheet(L);
  auto* picture = parvel::ToHostImage(L, 2);
  if (!picture) luaL_argerror(L, 2, "an image");
  sheet->Add(*picture, StringArgument(L, 3), StringArgument(L, 4));
  return 0;
}

int SheetCount(lua_State* L) {
  lua_pushnumber(L, CheckSheet(L)->Count());
  return 1;
}

// write(path): the sheet as a PNG file; true when written.
int SheetWrite(lua_State* L) {
  shell::ContactSheet* sheet = CheckSheet(L);
  dravik::Image image;
  lua_pushboolean(L, sheet->Compose(&image) && shell::WritePngFile(image, StringArgument(L, 2).c_str()));
  return 1;
}

int SheetGc(lua_State* L) {
  auto** sheet = static_cast<shell::ContactSheet**>(luaL_checkudata(L, 1, kSheetMetatable));
  delete *sheet;
  *sheet = nullptr;
  return 0;
}

// contact_sheet(columns, box): a new, empty sheet.
int NewContactSheet(lua_State* L) {
  const int columns = static_cast<int>(luaL_optnumber(L, 1, 6));
  const int box = static_cast<int>(luaL_optnumber(L, 2, 256));
  if (columns < 1 || columns > 64 || box < 16 || box > 1024) return luaL_error(L, "contact_sheet: columns 1..64, box 16..1024");
  auto** slot = static_cast<shell::ContactSheet**>(lua_newuserdata(L, sizeof(shell::ContactSheet*)));
  *slot = new shell::ContactSheet(columns, box);
  if (luaL_newmetatable(L, kSheetMetatable)) {
    static const luaL_Reg kMethods[] = {{"add", SheetAdd}, {"count", SheetCount}, {"write", SheetWrite}, {nullptr, nullptr}};
    lua_newtable(L);
    luaL_register(L, nullptr, kMethods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, SheetGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  return 1;
}

// scanner_folder(path): makes the Linux folder the one the media scanner scans. The
// root gets a link to it, kScanFolderDevicePath, and the scanner's setting names that
// link. Returns true, or nil and a message.
int ScannerFolder(lua_State* L) {
  namespace fs = std::filesystem;
  const std::string folder = StringArgument(L, 1);
  std::error_code error;
  const fs::path target = fs::absolute(folder, error);
  if (folder.empty() || error || !fs::is_directory(target, error)) {
    lua_pushnil(L);
    lua_pushfstring(L, "%s is not a folder", folder.c_str());
    return 2;
  }
  std::string link;
  platform::ResolveDevicePath(siblings::kScanFolderLink, &link);
  if (fs::is_symlink(link, error)) fs::remove(link, error);
  if (fs::exists(link, error)) {
    lua_pushnil(L);
    lua_pushfstring(L, "%s exists and is not a link of the shell's", link.c_str());
    return 2;
  }
  fs::create_directory_symlink(target, link, error);
  if (error) {
    lua_pushnil(L);
    lua_pushfstring(L, "cannot link %s: %s", link.c_str(), error.message().c_str());
    return 2;
  }
  HKEY key = nullptr;
  bool set = false;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, siblings::kScanFolderKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    const std::u16string value = siblings::kScanFolderLink;
    set = RegSetValueExW(key, siblings::kScanFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  if (!set) {
    lua_pushnil(L);
    lua_pushstring(L, "cannot write the scanner's setting");
    return 2;
  }
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace

void AddAlbumTools(lua_State* L) {
  DebugOutputWatch::Instance();  // watching from the start
  static const luaL_Reg kTools[] = {
      {"now_ms", NowMs},       {"log_to_file", LogToFile}, {"log_mark", LogMark},
      {"log_count", LogCount}, {"log_find", LogFind},      {"contact_sheet", NewContactSheet},
      {"scanner_folder", ScannerFolder}, {nullptr, nullptr},
  };
  luaL_register(L, nullptr, kTools);
}
