// The window table of a root. Each window is a file "<id>.window" in the folder
// ".window_table" below the root (owner's process id, class and name, UTF-8 lines)
// and a Unix datagram socket in the abstract namespace named after the root and the
// id, bound by the owner. The socket exists exactly while the owner holds it, so a
// window whose owner has ended is recognised (and its file removed) by the refused
// connection, even after a crash. Window ids are the owner's process id and a count.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "platform/handles.h"
#include "platform/root.h"
#include "platform/wide.h"
#include "platform/windows.h"

namespace platform {
namespace {

constexpr const char* kTableFolder = ".window_table";
constexpr const char* kForegroundFile = "foreground";

// What one posted message carries.
struct Datagram {
  // Sender and receiver share this 24-byte layout as raw memory. The reserved word fills the gap
  // before the 64-bit fields, so no uninitialised padding is sent, and the receiver checks the
  // size before it uses the content.
  std::uint32_t message;
  std::uint32_t reserved;
  std::uint64_t wParam;
  std::int64_t lParam;
};

// The fields follow the order of the lines in the record file, which CreateMessageWindow writes
// and ReadRecord reads; the two must change together.
struct WindowRecord {
  DWORD processId = 0;
  std::string className;
  std::string windowName;
};

// A handle is the numeric id itself dressed as a pointer and must never be dereferenced. Id 0
// corresponds to the null handle.
std::uintptr_t IdOf(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
HWND WindowOf(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }

std::string TableFolder() { return RootDirectory() + "/" + kTableFolder; }

// The id is padded to 16 hex digits, which with ".window" makes exactly 23 characters; FindWindowW
// relies on that length to pick out record files. Process 1234 with count 1 gives
// "00000004d2000001.window".
std::string RecordPath(std::uintptr_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "%016jx.window", static_cast<std::uintmax_t>(id));
  return TableFolder() + "/" + name;
}

// The socket address of window `id` of the current root: the root's path hashed,
// with the folder's inode, so that two roots never share a window.
sockaddr_un SocketAddress(std::uintptr_t id, socklen_t* length) {
  const std::string root = RootDirectory();
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : root) hash = (hash ^ c) * 1099511628211ull;
  struct stat info {};
  stat(root.c_str(), &info);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name starts after a leading zero byte, which is what puts it in the abstract namespace.
  // Such names are compared over their whole length, so the length returned covers only the
  // characters written; bind and connect must both use it.
  const int written = std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1,
                                    "vistorel-window/%016jx/%jx/%016jx", static_cast<std::uintmax_t>(hash),
                                    static_cast<std::uintmax_t>(info.st_ino), static_cast<std::uintmax_t>(id));
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
  return address;
}

std::optional<WindowRecord> ReadRecord(std::uintptr_t id) {
  std::ifstream file(RecordPath(id));
  if (!file) return std::nullopt;
  WindowRecord record;
  std::string pid;
  // The process id and class lines must be there, or the record counts as unreadable. A missing
  // window name line just leaves the name empty.
  if (!std::getline(file, pid) || !std::getline(file, record.className)) return std::nullopt;
  std::getline(file, record.windowName);
  record.processId = static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10));
  return record;
}

// A socket connected to window `id`'s, or -1 when no owner holds it.
int ConnectTo(std::uintptr_t id) {
  // Connecting a datagram socket sends nothing, so a probe does not wake the owner or show up
  // among its messages. The caller must close the descriptor it gets.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  socklen_t length = 0;
  sockaddr_un address = SocketAddress(id, &length);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The record of a live window; a record left by an ended owner is removed.
std::optional<WindowRecord> LiveRecord(std::uintptr_t id) {
  if (id == 0) return std::nullopt;
  std::optional<WindowRecord> record = ReadRecord(id);
  if (!record) return std::nullopt;
  const int fd = ConnectTo(id);
  if (fd < 0) {
    // Even plain queries tidy the table in this way, since IsWindow, FindWindowW and the other
    // lookups all pass through here.
    unlink(RecordPath(id).c_str());
    return std::nullopt;
  }
  close(fd);
  return record;
}

// The windows this process owns: id to bound socket.
struct OwnedWindows {
  // The lock guards the map of sockets. The count stands outside it as an atomic, so ids can be
  // drawn without taking the lock.
  std::mutex lock;
  std::map<std::uintptr_t, int> sockets;
  std::atomic<std::uintptr_t> count{0};
};

OwnedWindows& Owned() {
  static OwnedWindows* owned = new OwnedWindows;  // outlives every static destructor
  return *owned;
}

// Gives -1 for a window that this process did not create, even if it is alive elsewhere, so
// messages can be waited for only by the owner.
int OwnedSocket(HWND window) {
  OwnedWindows& owned = Owned();
  std::lock_guard<std::mutex> guard(owned.lock);
  auto found = owned.sockets.find(IdOf(window));
  return found == owned.sockets.end() ? -1 : found->second;
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
  // The temporary file lies beside its target, because rename replaces a file in one step only
  // within one file system. Readers thus see the old content or the new, never half of it. The
  // process id keeps two writing processes apart.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream file(temporary, std::ios::trunc);
    if (!file) return false;
    file << content;
    // Flushing here brings a write error to light before the rename could put an incomplete file
    // in place; the end of the scope then closes the file.
    if (!file.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace
}  // namespace platform

using platform::IdOf;
using platform::WindowOf;

// A null class or window name matches anything. Class names are compared without regard to case,
// window names exactly.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  const std::u16string wantedClass = className ? className : u"";
  std::error_code error;
  std::uintptr_t best = 0;
  // With the error code a missing table folder makes the loop empty instead of throwing, so the
  // result is simply null.
  for (const auto& entry : std::filesystem::directory_iterator(platform::TableFolder(), error)) {
    const std::string name = entry.path().filename().string();
    // Skips the foreground file and the temporary files of WriteFileAtomically, whose names are
    // longer than 23 characters.
    if (name.size() != 23 || name.compare(16, 7, ".window") != 0) continue;
    const std::uintptr_t id = static_cast<std::uintptr_t>(std::strtoull(name.substr(0, 16).c_str(), nullptr, 16));
    std::optional<platform::WindowRecord> record = platform::LiveRecord(id);
    if (!record) continue;
    if (className && _wcsicmp(platform::Utf8ToUtf16(record->className).c_str(), wantedClass.c_str()) != 0) continue;
    if (windowName && platform::Utf8ToUtf16(record->windowName) != windowName) continue;
    // Directory order is arbitrary, so the highest id is taken to make the choice repeatable: the
    // highest process id first, then the highest count within that process.
    if (best == 0 || id > best) best = id;
  }
  return best ? WindowOf(best) : nullptr;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int fd = IdOf(window) == 0 ? -1 : platform::ConnectTo(IdOf(window));
  if (fd < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const platform::Datagram datagram{message, 0, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam)};
  // The call does not block: if the owner's queue is full the send fails with EAGAIN, reported
  // below as ERROR_NOT_ENOUGH_QUOTA. MSG_NOSIGNAL keeps a broken connection from raising SIGPIPE.
  const ssize_t sent = send(fd, &datagram, sizeof(datagram), MSG_DONTWAIT | MSG_NOSIGNAL);
  // Saved at once, because close may overwrite errno.
  const int sendError = errno;
  close(fd);
  if (sent == static_cast<ssize_t>(sizeof(datagram))) return TRUE;
  SetLastError(sendError == EAGAIN || sendError == EWOULDBLOCK ? ERROR_NOT_ENOUGH_QUOTA
                                                                : ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

HWND GetForegroundWindow() {
  std::ifstream file(platform::TableFolder() + "/" + platform::kForegroundFile);
  std::string text;
  if (!file || !std::getline(file, text)) return nullptr;
  const std::uintptr_t id = static_cast<std::uintptr_t>(std::strtoull(text.c_str(), nullptr, 16));
  // The file may still name a window whose owner has ended; the liveness check turns that into
  // null.
  return platform::LiveRecord(id) ? WindowOf(id) : nullptr;
}

// The foreground window is just an id in a file of the table, shared by the processes that use
// this root. Any of them may set it, for any live window.
BOOL SetForegroundWindow(HWND window) {
  if (!platform::LiveRecord(IdOf(window))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%016jx\n", static_cast<std::uintmax_t>(IdOf(window)));
  return platform::WriteFileAtomically(platform::TableFolder() + "/" + platform::kForegroundFile, text) ? TRUE : FALSE;
}

int GetClassNameW(HWND window, LPWSTR className, int maxCount) {
  if (!className || maxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<platform::WindowRecord> record = platform::LiveRecord(IdOf(window));
  if (!record) {
    className[0] = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string name = platform::Utf8ToUtf16(record->className);
  // maxCount includes the terminator, so at most maxCount - 1 units are copied: "MainPanel" with
  // maxCount 5 gives "Main" and returns 4.
  const std::size_t copied = std::min(name.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(className, name.data(), copied * sizeof(WCHAR));
  className[copied] = 0;
  return static_cast<int>(copied);
}

BOOL IsWindow(HWND window) { return platform::LiveRecord(IdOf(window)) ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  std::optional<platform::WindowRecord> record = platform::LiveRecord(IdOf(window));
  // The table records no thread ids, so the process id is returned and stored in *processId alike.
  // Both are 0 when the window is not alive.
  const DWORD owner = record ? record->processId : 0;
  if (processId) *processId = owner;
  return owner;
}

HWND CreateMessageWindow(LPCWSTR className, LPCWSTR windowName) {
  if (!className || !*className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::error_code error;
  std::filesystem::create_directories(platform::TableFolder(), error);
  platform::OwnedWindows& owned = platform::Owned();
  // The process id sits above 24 bits of count, which keeps the ids of different running processes
  // apart. The count starts at 1 and repeats after 16777216 windows.
  const std::uintptr_t id = (static_cast<std::uintptr_t>(getpid()) << 24) | (++owned.count & 0xFFFFFF);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return nullptr;
  }
  socklen_t length = 0;
  sockaddr_un address = platform::SocketAddress(id, &length);
  std::ostringstream record;
  record << getpid() << "\n"
         << platform::Utf16ToUtf8(className) << "\n"
         << (windowName ? platform::Utf16ToUtf8(windowName) : std::string()) << "\n";
  // The socket first, so that the record never names a window nobody holds.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      !platform::WriteFileAtomically(platform::RecordPath(id), record.str())) {
    const int bindError = errno;
    // Closing also gives up the abstract name if bind had already succeeded, so a failed record
    // write leaves no window behind.
    close(fd);
    SetLastError(bindError ? Win32ErrorFromErrno(bindError) : ERROR_WRITE_FAULT);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(owned.lock);
  owned.sockets[id] = fd;
  return WindowOf(id);
}

BOOL DestroyWindow(HWND window) {
  platform::OwnedWindows& owned = platform::Owned();
  int fd = -1;
  {
    std::lock_guard<std::mutex> guard(owned.lock);
    auto found = owned.sockets.find(IdOf(window));
    if (found == owned.sockets.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    fd = found->second;
    // Taking the entry out under the lock means that of two concurrent calls only one obtains the
    // descriptor and closes it; the other reports an invalid handle.
    owned.sockets.erase(found);
  }
  // The reverse of creation: the record goes before the socket, so no one finds a record whose
  // connection is refused.
  unlink(platform::RecordPath(IdOf(window)).c_str());
  close(fd);
  return TRUE;
}

BOOL WaitWindowMessage(HWND window, MSG* message, DWORD timeoutMs) {
  const int fd = platform::OwnedSocket(window);
  if (fd < 0 || !message) {
    SetLastError(fd < 0 ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pollfd waiting{fd, POLLIN, 0};
  // poll takes a negative timeout as endless. Larger values are capped at 0x7FFFFFFF, since the
  // cast could otherwise turn a long finite wait into a negative number.
  const int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
  int ready;
  do {
    ready = poll(&waiting, 1, timeout);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  platform::Datagram datagram{};
  // Another thread may have taken the message since poll returned; without MSG_DONTWAIT this call
  // would then block beyond the timeout. That case, like a datagram that is too short, ends as
  // ERROR_TIMEOUT.
  const ssize_t received = recv(fd, &datagram, sizeof(datagram), MSG_DONTWAIT);
  if (received != static_cast<ssize_t>(sizeof(datagram))) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  *message = MSG{window, datagram.message, static_cast<WPARAM>(datagram.wParam), static_cast<LPARAM>(datagram.lParam)};
  return TRUE;
}
